// Any command line through the X11 host's option parser: the bytes split
// at NUL into arguments. A refusal says why; an accepted line leaves every
// setting inside its range, a window id that names a window, and parses
// the same way twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/x11/options.h"
#include "shell/settings.h"
#include "shell/settings_store.h"

namespace {

struct Outcome {
  bool ok;
  X11Options options;
  SaverSettings settings;
};

Outcome parse(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  clearSettingOverrides();
  Outcome o{};
  ValidationMessage why;
  o.ok = parseX11Options(static_cast<int>(args.size()), argv.data(), &o.options, &why);
  if (!o.ok && why.text[0] == '\0') std::abort();
  setSettingsStore(nullptr);
  loadSettings();
  o.settings = saverSettings;
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = {"orvae"};
  std::string arg;
  for (size_t i = 0; i < size && args.size() < 24; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  if (!arg.empty()) args.push_back(arg);

  const Outcome first = parse(args);
  if (first.ok) {
    for (const SettingDefinition& d : settingDefinitions) {
      const int32_t v = first.settings.*d.field;
      if (v < d.minimum || v > d.maximum) std::abort();
    }
    const X11Options& o = first.options;
    if (o.mode == MODE_WINDOW_ID && (o.windowId == 0 || o.windowId > 0xffffffffUL)) std::abort();
    if (o.action < ACTION_RUN || o.action > ACTION_PRINT_SETTINGS) std::abort();
    if (o.mode < MODE_WINDOW || o.mode > MODE_FULLSCREEN) std::abort();
  }
  const Outcome second = parse(args);
  if (second.ok != first.ok) std::abort();
  if (first.ok && std::memcmp(&first.settings, &second.settings, sizeof first.settings) != 0) std::abort();
  return 0;
}
