/*
 * Supplies the settings window's words by looking up English source texts in the gettext domain on
 * every call, so what they return follows the current locale. initTranslations has to run first:
 * it adopts the user's locale and binds the domain to the folder kept in boundFolder, which is
 * empty until then. A row without English text yields null, except a link row, which shows the web
 * address untranslated.
 */
#include "platform/gtk/texts.h"

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace {

// Row for row of dialogControls.
const char* const ENGLISH_CONTROL_TEXTS[DIALOG_CONTROL_COUNT] = {
    N_("Character"),
    N_("Type"),
    nullptr,  // combo box
    N_("Animation speed"),
    nullptr,  // read-out
    nullptr,  // scroll bar
    N_("Draw in white"),
    N_("Background"),
    N_("Show the background"),
    N_("Fit to the screen"),
    N_("Fade between pictures"),
    N_("Time on each picture"),
    N_("Short"),
    nullptr,  // scroll bar
    N_("Long"),
    N_("Show logo and address"),
    nullptr,  // picture
    nullptr,  // link: the address itself
    N_("Needs a graphics card with OpenGL support."),
    N_("OK"),
    N_("Cancel"),
    N_("Default settings"),
};

const char* const ENGLISH_CHARACTER_ENTRIES[DIALOG_CHARACTER_ENTRY_COUNT] = {N_("None"), N_("Orve"), N_("Misara")};

const char* const ENGLISH_TITLE = N_("Orvae OpenGL Screen Saver");

std::string boundFolder;

bool isFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// PREFIX/share/locale for a program in PREFIX/<folder>/, or empty.
std::string folderBesideProgram() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  // readlink adds no terminating null, hence the byte held back above and the one written below.
  if (n <= 0) return {};
  exe[n] = '\0';
  std::string path = exe;
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // For /opt/x/bin/app this gives /opt/x/bin/../share/locale, which counts only if it is an
  // existing folder.
  std::string candidate = path.substr(0, slash) + "/../share/locale";
  return isFolder(candidate) ? candidate : std::string();
}

}  // namespace

void initTranslations() {
  setlocale(LC_ALL, "");
  boundFolder = folderBesideProgram();
  if (boundFolder.empty()) boundFolder = ORVAE_LOCALE_DIR;
  bindtextdomain(TEXT_DOMAIN, boundFolder.c_str());
  // GTK takes UTF-8 text whatever character set the locale uses.
  bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
}

std::string translationFolder() { return boundFolder; }

const char* englishControlText(int row) {
  return row >= 0 && row < DIALOG_CONTROL_COUNT ? ENGLISH_CONTROL_TEXTS[row] : nullptr;
}

const char* controlText(int row) {
  const char* english = englishControlText(row);
  if (english) return _(english);
  if (row >= 0 && row < DIALOG_CONTROL_COUNT && dialogControls[row].kind == DIALOG_KIND_LINK) return dialogWebAddress;
  return nullptr;
}

const char* characterEntryText(int position) {
  if (position < 0 || position >= DIALOG_CHARACTER_ENTRY_COUNT) return nullptr;
  return _(ENGLISH_CHARACTER_ENTRIES[position]);
}

const char* windowTitleText() { return _(ENGLISH_TITLE); }
