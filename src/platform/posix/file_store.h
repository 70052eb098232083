#pragma once
// The per-user settings file: the settings key in the text form of a
// registry export, at $XDG_CONFIG_HOME/Kestavo/Orvae SS OpenGL Type.reg
// (~/.config when XDG_CONFIG_HOME is unset, empty or relative). Written as
// UTF-8; read as UTF-8 or as the UTF-16LE (with its byte-order mark) that
// the registry editor exports, under either header line.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Kestavo\Orvae SS OpenGL Type]
//   "Character Type"=dword:00000001
//   "Animation Speed"=hex:32,00,00,00
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/validation.h"
#include "shell/settings.h"
#include "shell/settings_store.h"

constexpr const char* SETTINGS_FILE_HEADER = "Windows Registry Editor Version 5.00";
// The older header, still accepted when read.
constexpr const char* SETTINGS_FILE_OLD_HEADER = "REGEDIT4";
constexpr const char* SETTINGS_FILE_KEY = "HKEY_CURRENT_USER\\Software\\Kestavo\\Orvae SS OpenGL Type";
// Under the configuration folder.
constexpr const char* SETTINGS_FILE_NAME = "Kestavo/Orvae SS OpenGL Type.reg";
// Larger files count as no file and are not read: ours is a few hundred
// bytes, an export of a whole key tree a few kilobytes.
constexpr size_t SETTINGS_FILE_MAX_SIZE = 64 * 1024;

struct SettingsFileValue {
  bool present;
  uint32_t length;   // bytes of data, whatever the type (saturates at UINT32_MAX)
  uint8_t bytes[4];  // the first four of them
};

struct SettingsFileContents {
  bool keyPresent;
  SettingsFileValue values[SETTING_COUNT];  // in settingDefinitions order
};

// Reads the text of a settings file of `length` bytes (not terminated),
// UTF-8 or UTF-16LE with a byte-order mark. Values of the settings key whose names are those of the settings table
// (case-insensitive, as registry names are) land in out; other keys,
// other values, comments and unknown lines are ignored. Returns false with
// the reason when the text is not a registry export or a line is
// malformed; everything that could be read is still in out, and a value
// whose line is malformed counts as missing.
bool parseSettingsFile(const char* data, size_t length, SettingsFileContents* out, ValidationMessage* why);

// The text of a settings file holding these values, each as a dword.
// Returns its length, or 0 when it does not fit in size bytes.
size_t formatSettingsFile(char* out, size_t size, const StoredValue* values, int count);

// The user's home folder: HOME, else the password database's; empty when
// neither names one.
std::string homeFolder();

// The path of the settings file from the environment (HOME, else the
// password database). False when no home folder is known or the path is
// too long.
bool settingsFilePath(char* out, size_t size);

class FileSettingsStore : public SettingsStore {
 public:
  // The file of settingsFilePath, resolved now.
  FileSettingsStore();
  explicit FileSettingsStore(const char* path);

  // Parses the file again only when its identity, size or times changed.
  // Never blocks: anything at the path that is not a regular file (a FIFO,
  // a device, a socket, a folder), a file larger than
  // SETTINGS_FILE_MAX_SIZE and a file that cannot be opened count as no
  // file. A symbolic link counts as what it points to.
  bool openKey() override;
  bool readValue(const char* name, int32_t* value, uint32_t* length) override;
  void closeKey() override {}
  // Replaces the file atomically, creating missing folders with mode 0700;
  // the file keeps its mode (a new one is 0600). Through a symbolic link to
  // a regular file the file it points to is replaced and the link stays;
  // whatever else is at the path is replaced (a folder there fails the
  // save). A file, folder or link of another user is refused. A save that
  // is killed leaves no temporary behind, or the next save removes it.
  bool writeValues(const StoredValue* values, int count) override;
  // Why the last save failed (errno is left as it failed); empty after one
  // that went through.
  const char* saveProblem() const { return saveProblem_.text; }
  enum SaveRefusal { SAVE_NOT_REFUSED, SAVE_REFUSED_FILE_OWNER, SAVE_REFUSED_LINK_OWNER, SAVE_REFUSED_FOLDER_OWNER };
  SaveRefusal saveRefusal() const { return saveRefusal_; }

  const char* path() const { return path_; }
  // The path as the messages name it: shortened in the middle when long.
  const char* messagePath() const { return messagePath_; }
  bool hasPath() const { return path_[0] != '\0'; }
  // How often the file was read and parsed.
  int parseCount() const { return parseCount_; }
  // Why the last read or parse failed; empty when it did not.
  const char* problem() const { return problem_.text; }

 private:
  struct Identity {
    uint64_t device, inode;
    int64_t size;
    int64_t modifiedSeconds, modifiedNanoseconds;
    int64_t changedSeconds, changedNanoseconds;
    bool operator==(const Identity&) const = default;
  };
  void reload();
  bool refuse(int error, const char* format, ...) __attribute__((format(printf, 3, 4)));

  char path_[4096] = {};
  char messagePath_[160] = {};
  bool cached_ = false;
  Identity identity_ = {};
  SettingsFileContents contents_ = {};
  ValidationMessage problem_;
  ValidationMessage saveProblem_;
  SaveRefusal saveRefusal_ = SAVE_NOT_REFUSED;
  int parseCount_ = 0;
  char buffer_[SETTINGS_FILE_MAX_SIZE + 1];
};
