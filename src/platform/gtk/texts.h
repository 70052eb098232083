#pragma once
// The settings window's words. The dialog rules hold the configuration
// dialog's Japanese texts; this window shows English ones, translated back
// through gettext (po/ja.po holds the dialog's texts exactly).
#include <libintl.h>

#include <string>

#include "shell/dialog_rules.h"

constexpr const char* TEXT_DOMAIN = "orvae";

// A message of this window in the user's language.
#define _(text) dgettext(TEXT_DOMAIN, text)
// Marks a text for the translators without translating it here.
#define N_(text) text

// The user's locale, and the domain bound to the translations installed
// beside this program (PREFIX/bin/.. -> PREFIX/share/locale; in the build
// tree the same relative place), else to the compiled-in folder.
void initTranslations();

// The folder the domain is bound to.
std::string translationFolder();

// The English text of row `row` of dialogControls, untranslated; null where
// the control shows none of its own (the read-out, the picture, the link,
// which shows the address as it is).
const char* englishControlText(int row);

// What row `row` shows in the user's language.
const char* controlText(int row);
// A combo-box entry, by position.
const char* characterEntryText(int position);
const char* windowTitleText();
