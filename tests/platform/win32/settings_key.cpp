// Writes, removes and shows the saver's registry values exactly as a test
// needs them, including types and lengths that `reg add` cannot make, and
// takes write access away from the key.
//
// usage: settings_key COMMAND... (run in order; the first failure stops)
//   set NAME dword|qword N     set NAME sz TEXT     set NAME binary HEX
//   delete NAME                delete-key
//   read-only                  writable    (the key's access list)
//   open-all                   prints "open-all ok" or "open-all error N"
//   dump                       prints "NAME TYPE SIZE HEX" per value, or "no-key"
#include <aclapi.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char KEY_PATH[] = "Software\\Kestavo\\Orvae SS OpenGL Type";

bool parseInt64(const char* text, long long* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (errno || *end != '\0') return false;
  *out = v;
  return true;
}

bool parseHex(const char* text, std::vector<BYTE>* out) {
  const size_t n = std::strlen(text);
  if (n % 2 != 0) return false;
  for (size_t i = 0; i < n; i += 2) {
    char pair[3] = {text[i], text[i + 1], '\0'};
    char* end = nullptr;
    unsigned long v = std::strtoul(pair, &end, 16);
    if (*end != '\0') return false;
    out->push_back(static_cast<BYTE>(v));
  }
  return true;
}

const char* typeName(DWORD type) {
  switch (type) {
    case REG_DWORD:
      return "REG_DWORD";
    case REG_QWORD:
      return "REG_QWORD";
    case REG_SZ:
      return "REG_SZ";
    case REG_BINARY:
      return "REG_BINARY";
    default:
      return "REG_OTHER";
  }
}

int report(const char* what, LONG status) {
  std::fprintf(stderr, "settings_key: %s failed (error %ld)\n", what, status);
  return 1;
}

int setValue(const char* name, const char* kind, const char* data) {
  std::vector<BYTE> bytes;
  DWORD type;
  long long number;
  if (std::strcmp(kind, "dword") == 0 && parseInt64(data, &number)) {
    type = REG_DWORD;
    const uint32_t v = static_cast<uint32_t>(number);
    bytes.assign(reinterpret_cast<const BYTE*>(&v), reinterpret_cast<const BYTE*>(&v) + 4);
  } else if (std::strcmp(kind, "qword") == 0 && parseInt64(data, &number)) {
    type = REG_QWORD;
    bytes.assign(reinterpret_cast<const BYTE*>(&number), reinterpret_cast<const BYTE*>(&number) + 8);
  } else if (std::strcmp(kind, "sz") == 0) {
    type = REG_SZ;
    bytes.assign(reinterpret_cast<const BYTE*>(data), reinterpret_cast<const BYTE*>(data) + std::strlen(data) + 1);
  } else if (std::strcmp(kind, "binary") == 0 && parseHex(data, &bytes)) {
    type = REG_BINARY;
  } else {
    std::fprintf(stderr, "settings_key: bad value %s %s\n", kind, data);
    return 64;
  }
  HKEY key;
  LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, KEY_PATH, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return report("create key", status);
  status = RegSetValueExA(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 0 : report("set value", status);
}

int deleteValue(const char* name) {
  HKEY key;
  LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, KEY_PATH, 0, KEY_SET_VALUE, &key);
  if (status != ERROR_SUCCESS) return report("open key", status);
  status = RegDeleteValueA(key, name);
  RegCloseKey(key);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? 0 : report("delete value", status);
}

int deleteKey() {
  LONG status = RegDeleteKeyA(HKEY_CURRENT_USER, KEY_PATH);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? 0 : report("delete key", status);
}

// Everyone may do what `rights` allows, and nothing else; the owner keeps the
// right to change the list back.
int setAccess(DWORD rights) {
  HKEY key;
  LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, KEY_PATH, 0, WRITE_DAC | READ_CONTROL, &key);
  if (status != ERROR_SUCCESS) return report("open key for its access list", status);
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  BYTE aclBuffer[256];
  PACL acl = reinterpret_cast<PACL>(aclBuffer);
  InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION);
  AddAccessAllowedAce(acl, ACL_REVISION, rights, everyone);
  SECURITY_DESCRIPTOR sd;
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
  status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &sd);
  FreeSid(everyone);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 0 : report("set access list", status);
}

int openAll() {
  HKEY key;
  LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, KEY_PATH, 0, KEY_ALL_ACCESS, &key);
  if (status == ERROR_SUCCESS) {
    RegCloseKey(key);
    std::printf("open-all ok\n");
  } else {
    std::printf("open-all error %ld\n", status);
  }
  return 0;
}

int dump() {
  HKEY key;
  LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, KEY_PATH, 0, KEY_QUERY_VALUE, &key);
  if (status == ERROR_FILE_NOT_FOUND) {
    std::printf("no-key\n");
    return 0;
  }
  if (status != ERROR_SUCCESS) return report("open key", status);
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameSize = sizeof name;
    BYTE data[1024];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    status = RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize);
    if (status != ERROR_SUCCESS) break;
    std::printf("%s\t%s\t%lu\t", name, typeName(type), static_cast<unsigned long>(dataSize));
    for (DWORD b = 0; b < dataSize; ++b) std::printf("%02x", data[b]);
    std::printf("\n");
  }
  RegCloseKey(key);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  while (i < argc) {
    const char* command = argv[i];
    int status = 0;
    if (std::strcmp(command, "set") == 0 && i + 3 < argc) {
      status = setValue(argv[i + 1], argv[i + 2], argv[i + 3]);
      i += 4;
    } else if (std::strcmp(command, "delete") == 0 && i + 1 < argc) {
      status = deleteValue(argv[i + 1]);
      i += 2;
    } else if (std::strcmp(command, "delete-key") == 0) {
      status = deleteKey();
      ++i;
    } else if (std::strcmp(command, "read-only") == 0) {
      status = setAccess(KEY_READ);
      ++i;
    } else if (std::strcmp(command, "writable") == 0) {
      status = setAccess(KEY_ALL_ACCESS);
      ++i;
    } else if (std::strcmp(command, "open-all") == 0) {
      status = openAll();
      ++i;
    } else if (std::strcmp(command, "dump") == 0) {
      status = dump();
      ++i;
    } else {
      std::fprintf(stderr, "settings_key: unknown or incomplete command '%s'\n", command);
      return 64;
    }
    if (status != 0) return status;
  }
  std::fflush(stdout);
  return 0;
}
