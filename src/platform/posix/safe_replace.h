#pragma once
// Replacing a small per-user file (the settings file, ~/.xscreensaver) so
// that a reader sees the old file or the new one, never a part of either,
// and a program run as root with another user's HOME leaves that user's
// files as they were.
#include <sys/types.h>

#include <cstddef>

#include "base/validation.h"

enum FileRefusal { FILE_NOT_REFUSED, FILE_REFUSED_FILE_OWNER, FILE_REFUSED_LINK_OWNER, FILE_REFUSED_FOLDER_OWNER };

struct FileReplacement {
  // The mode of a file that was not there; one that was keeps its own.
  mode_t newFileMode = 0600;
  // Missing folders on the way are made, private to the user.
  bool makeFolders = false;
  // Temporaries of an older naming, removed when no save holds them.
  const char* olderTemporaryPrefix = nullptr;
};

// Writes text to path through a temporary beside it and renames it into
// place. Through a symbolic link to a regular file the file it points to is
// replaced and the link stays. A file, link or folder of another user is
// refused (refusal says which). A save that is killed leaves no temporary,
// or the next one removes it. False with the reason in why and errno set.
bool replaceFileSafely(const char* path, const char* text, size_t size, const FileReplacement& how,
                       FileRefusal* refusal, ValidationMessage* why);

// Opens an unnamed file in the folder for writing (O_TMPFILE), or -1 with
// errno where the file system has none, as some do (then a named temporary
// is used). A test puts its own here to take the named path.
using UnnamedFileOpener = int (*)(int folder);
extern UnnamedFileOpener openUnnamedFile;

// A path as messages name it: one too long for a message keeps its start and
// its end, so that the reason after it is not cut off.
void shortenForMessage(const char* path, char* out, size_t size);
