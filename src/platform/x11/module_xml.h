#pragma once
// xscreensaver's description of the module: the options its settings
// dialog offers, written from the settings table so that the dialog and the
// program cannot drift apart.
#include <string>

#include "base/validation.h"

// The text of orvae.xml. False, naming the setting, when a setting of the
// table has no presentation in this host.
bool buildModuleXml(std::string* out, ValidationMessage* why);

struct SaverSettings;
// The settings as xscreensaver's panel writes them into the programs
// entry for this description: only what differs from the defaults, e.g.
// "--character girl --no-background".
std::string moduleSettingArguments(const SaverSettings& s);
