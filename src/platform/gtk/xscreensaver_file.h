#pragma once
// Orvae in xscreensaver's per-user file (~/.xscreensaver): found, added,
// enabled, given its options and selected, with every other byte of the
// file kept as it was. The file is an X resource file: "name: value"
// lines, "#" and "!" comments, a backslash at the end of a line continuing
// it; the programs value holds one command per "\n", each written
// [-][visual:]["name"] command, "-" marking one left out of random choice.
#include <string>
#include <string_view>

#include "base/validation.h"

// The Orvae entry of a file's programs list.
struct XscreensaverEntry {
  bool found = false;
  bool enabled = false;
  int index = -1;       // its place in the list, as "selected:" counts
  std::string command;  // the command, e.g. "orvae --root --no-settings-file"
};

struct XscreensaverChange {
  // The settings' options as xscreensaver's panel writes them, e.g.
  // "--character girl --no-background": they replace the entry's own.
  std::string settingArguments;
  // The program for a new entry: "orvae", found on the daemon's path, or a
  // full path.
  std::string program = "orvae";
  bool enable = true;   // take the "-" off an entry that has one
  bool select = false;  // "mode: one" and "selected:" the entry
};

// The Orvae entry of text, a whole ~/.xscreensaver. False with the reason
// when the file cannot be read as one (then nothing may be changed).
bool findOrvaeEntry(std::string_view text, XscreensaverEntry* entry, ValidationMessage* why);

// text with the change made; exists is false when there is no file yet.
// systemPrograms is the system-wide resource file (app-defaults), whose
// list a new programs line starts from, so that no saver the user had goes
// missing. False with the reason, and *out untouched, when text cannot be
// edited safely.
bool editXscreensaverText(std::string_view text, bool exists, std::string_view systemPrograms,
                          const XscreensaverChange& change, std::string* out, ValidationMessage* why);

// An entry's command with its setting options replaced: the program, the
// mode and the other options stay, "--no-settings-file" is there once and
// settingArguments follow it.
std::string orvaeCommand(std::string_view command, std::string_view settingArguments);

// The whole file at path into text; exists false when there is none. False
// with the reason when something that is not a readable regular file of at
// most a mebibyte is there.
bool readXscreensaverFile(const std::string& path, std::string* text, bool* exists, ValidationMessage* why);

// Writes text to path through a file beside it and a rename, so that the
// daemon never reads half a file; the old file's permissions are kept and
// a link at path is followed.
bool writeFileAtomically(const std::string& path, const std::string& text, ValidationMessage* why);

// ~/.xscreensaver ($HOME, else the password database); empty without one.
std::string xscreensaverFilePath();

struct SaverSettings;

// What OK in orvae-settings and --install-xscreensaver do to the file at
// path: an Orvae entry gets the settings s as options; add puts one in the
// list (or takes its "-" off) when needed; select makes it the one saver.
// Without add, a file without an Orvae entry is left alone. *changed says
// whether the file was written; false with the reason, the file as it was.
bool updateXscreensaverFile(const std::string& path, const SaverSettings& s, const std::string& program, bool add,
                            bool select, bool* changed, ValidationMessage* why,
                            const char* systemFile = "/etc/X11/app-defaults/XScreenSaver");

// Whether the file at path runs Orvae alone: its entry is there, enabled,
// and "mode: one" selects it.
bool xscreensaverRunsOrvae(const std::string& path);

// The program as a new entry names it: "orvae" when it is the one in
// xscreensaver's folder of modules (the daemon looks there) or when its path
// holds a character the shell would read, else its path.
std::string entryProgramFor(const std::string& found);

// The settings the daemon runs Orvae with, when the file at path has an
// Orvae entry that carries --no-settings-file: the defaults with its options
// over them. False when it has none, or options orvae would not take.
bool entrySettings(const std::string& path, SaverSettings* out);
