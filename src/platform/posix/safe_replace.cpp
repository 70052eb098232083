#include "platform/posix/safe_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int openUnnamedFileIn(int folder) { return openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); }

}  // namespace

UnnamedFileOpener openUnnamedFile = openUnnamedFileIn;

namespace {

// Creates every missing folder of the file's path, private to the user.
bool makeFolders(char* path) {
  for (char* c = path + 1; *c; ++c) {
    if (*c != '/') continue;
    *c = '\0';
    struct stat st;
    bool ok = stat(path, &st) == 0 ? S_ISDIR(st.st_mode) : (mkdir(path, 0700) == 0 || errno == EEXIST);
    *c = '/';
    if (!ok) return false;
  }
  return true;
}

// The owner of the nearest folder on the way to path (with its trailing
// slash) that exists. False when none could be looked at.
bool folderOwner(const char* path, uid_t* owner) {
  std::string folder = path;
  while (!folder.empty()) {
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) {
      *owner = st.st_uid;
      return true;
    }
    if (errno != ENOENT) return false;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return false;
    folder.resize(slash + 1);
  }
  return false;
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The name of a temporary beside the file: never longer than the file's
// own (a path that fits stays one that fits) and telling ours apart.
constexpr size_t TEMPORARY_SUFFIX = 6;

std::string temporaryPrefix(const char* fileName) {
  const size_t length = std::strlen(fileName);
  const size_t kept = length > TEMPORARY_SUFFIX + 2 ? length - TEMPORARY_SUFFIX - 2 : 0;
  std::string prefix(kept + 2, '.');
  std::memcpy(&prefix[1], fileName, kept);
  return prefix;
}

std::string temporaryName(const std::string& prefix) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[TEMPORARY_SUFFIX] = {};
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32);
    for (unsigned char& r : random) r = static_cast<unsigned char>(x >>= 5);
  }
  std::string name = prefix;
  for (unsigned char r : random) name += letters[r % (sizeof letters - 1)];
  return name;
}

// A save holds an exclusive lock on its temporary from before the temporary
// has a name until it is renamed into place. One that nobody holds was left
// by a save that was killed: it is removed, and only if it is still the
// file that was checked.
void removeStaleTemporaries(int folder, const std::string& prefix) {
  const int listing = dup(folder);
  if (listing < 0) return;
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
    return;
  }
  // The copy of the descriptor shares its position with the one before.
  rewinddir(dir);
  const size_t length = prefix.size() + TEMPORARY_SUFFIX;
  while (const dirent* e = readdir(dir)) {
    if (std::strlen(e->d_name) != length || std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const int fd = openat(folder, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() && held.st_nlink == 1 &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(folder, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      unlinkat(folder, e->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

bool writeContents(int fd, const char* text, size_t size, mode_t mode, gid_t group) {
  // The group only when the file had another: a failure to keep it is no
  // reason to fail the save.
  if (group != static_cast<gid_t>(-1) && fchown(fd, static_cast<uid_t>(-1), group) != 0) {
  }
  return fchmod(fd, mode) == 0 && writeAll(fd, text, size) && fsync(fd) == 0;
}

// An unnamed file, written, then linked under a temporary name for the
// rename: a save killed before the link leaves nothing. -1 with errno
// where the file system has no unnamed files (the caller falls back).
int linkUnnamedTemporary(int folder, const std::string& prefix, const char* text, size_t size, mode_t mode, gid_t group,
                         std::string* name) {
  const int fd = openUnnamedFile(folder);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX) != 0 || !writeContents(fd, text, size, mode, group)) {
    const int error = errno;
    close(fd);
    errno = error ? error : EIO;
    return -2;
  }
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  for (int attempt = 0; attempt < 16; ++attempt) {
    *name = temporaryName(prefix);
    if (linkat(AT_FDCWD, self, folder, name->c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
    if (errno == EEXIST) continue;
    // Without /proc, the same through the descriptor (needs privileges).
    if (linkat(fd, "", folder, name->c_str(), AT_EMPTY_PATH) == 0) return fd;
    break;
  }
  const int error = errno;
  close(fd);
  errno = error;
  return -1;
}

// The same with a named temporary, for file systems without unnamed files.
int namedTemporary(int folder, const std::string& prefix, const char* text, size_t size, mode_t mode, gid_t group,
                   std::string* name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    *name = temporaryName(prefix);
    const int fd = openat(folder, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    struct stat held, named;
    // Locked before a cleaner took it for stale, or made again.
    if (flock(fd, LOCK_EX) != 0 || fstat(fd, &held) != 0 ||
        fstatat(folder, name->c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != held.st_ino) {
      close(fd);
      continue;
    }
    if (!writeContents(fd, text, size, mode, group)) {
      const int error = errno;
      unlinkat(folder, name->c_str(), 0);
      close(fd);
      errno = error ? error : EIO;
      return -1;
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
}

bool refuse(ValidationMessage* why, int error, const char* format, ...) __attribute__((format(printf, 3, 4)));

bool refuse(ValidationMessage* why, int error, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(why->text, sizeof why->text, format, args);
  va_end(args);
  errno = error;
  return false;
}

}  // namespace

constexpr size_t MESSAGE_PATH_BYTES = 120;

void shortenForMessage(const char* path, char* out, size_t size) {
  const size_t length = std::strlen(path);
  if (length < size && length <= MESSAGE_PATH_BYTES) {
    std::strcpy(out, path);
    return;
  }
  const int head = static_cast<int>(MESSAGE_PATH_BYTES / 3);
  std::snprintf(out, size, "%.*s...%s", head, path, path + length - (MESSAGE_PATH_BYTES - head - 3));
}

bool replaceFileSafely(const char* path, const char* text, size_t size, const FileReplacement& how,
                       FileRefusal* refusal, ValidationMessage* why) {
  *refusal = FILE_NOT_REFUSED;
  *why = ValidationMessage{};
  // Another user's file or link is never replaced or followed: a program
  // run as root with that user's HOME would otherwise leave a file the user
  // cannot read, or write through a link the user planted.
  const uid_t me = geteuid();
  char shownPath[160];
  shortenForMessage(path, shownPath, sizeof shownPath);
  char target[PATH_MAX];
  if (std::strlen(path) >= sizeof target) return refuse(why, ENAMETOOLONG, "%s: the path is too long", shownPath);
  std::strcpy(target, path);
  struct stat st;
  bool exists = lstat(path, &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    if (st.st_uid != me) {
      *refusal = FILE_REFUSED_LINK_OWNER;
      return refuse(why, EPERM, "%s is a link owned by another user (uid %u): not followed", shownPath,
                    static_cast<unsigned>(st.st_uid));
    }
    // A link to a settings file kept elsewhere stays a link: the new file
    // replaces the one it points to. A link to anything else is replaced.
    struct stat pointed;
    if (realpath(path, target) && stat(target, &pointed) == 0 && S_ISREG(pointed.st_mode)) {
      st = pointed;
    } else {
      std::strcpy(target, path);
    }
  }
  char shownTarget[160];
  shortenForMessage(target, shownTarget, sizeof shownTarget);
  if (exists && st.st_uid != me) {
    *refusal = FILE_REFUSED_FILE_OWNER;
    return refuse(why, EPERM, "%s belongs to another user (uid %u): not replaced", shownTarget,
                  static_cast<unsigned>(st.st_uid));
  }
  // A file that is there keeps its mode and group; a new one is private.
  const mode_t mode = exists && S_ISREG(st.st_mode) ? (st.st_mode & 0777) : how.newFileMode;
  const gid_t group = exists && S_ISREG(st.st_mode) && st.st_gid != getegid() ? st.st_gid : static_cast<gid_t>(-1);

  char folderPath[sizeof target];
  std::strcpy(folderPath, target);
  char* slash = std::strrchr(folderPath, '/');
  if (!slash) return refuse(why, EINVAL, "%s is not an absolute path", target);
  slash[1] = '\0';
  const char* fileName = target + (slash - folderPath) + 1;
  char shownFolder[160];
  shortenForMessage(folderPath, shownFolder, sizeof shownFolder);
  // Nor are folders made, or a file, in another user's folder: they would
  // be ours, and that user could not use them. Folders of root are the
  // system's, not another user's.
  uid_t owner = me;
  if (folderOwner(folderPath, &owner) && owner != me && owner != 0) {
    *refusal = FILE_REFUSED_FOLDER_OWNER;
    return refuse(why, EPERM, "the folder %s belongs to another user (uid %u): no file made in it", shownFolder,
                  static_cast<unsigned>(owner));
  }
  if (how.makeFolders && !makeFolders(folderPath))
    return refuse(why, errno, "cannot make the folder %s: %s", shownFolder, std::strerror(errno));
  const int folder = open(folderPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return refuse(why, errno, "cannot open the folder %s: %s", shownFolder, std::strerror(errno));

  const std::string prefix = temporaryPrefix(fileName);
  removeStaleTemporaries(folder, prefix);
  if (how.olderTemporaryPrefix) removeStaleTemporaries(folder, how.olderTemporaryPrefix);
  // A reader sees the old file or the new one, never a part of either.
  std::string temporary;
  int fd = linkUnnamedTemporary(folder, prefix, text, size, mode, group, &temporary);
  if (fd == -1) fd = namedTemporary(folder, prefix, text, size, mode, group, &temporary);
  if (fd < 0) {
    const int error = errno;
    close(folder);
    return refuse(why, error, "cannot write in %s: %s", shownFolder, std::strerror(error));
  }
  bool ok = renameat(folder, temporary.c_str(), folder, fileName) == 0;
  const int error = errno;
  if (!ok) unlinkat(folder, temporary.c_str(), 0);
  close(fd);
  if (ok) {
    // Make the rename itself durable.
    fsync(folder);
  }
  close(folder);
  if (!ok) return refuse(why, error, "cannot replace %s: %s", shownTarget, std::strerror(error));
  return true;
}
