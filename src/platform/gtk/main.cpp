// orvae-settings: the saver's settings in a GTK window with a live preview.
// Exits 0 when OK saved the settings, 1 when the window closed without
// saving, 2 when it could not open.
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>

#include "platform/gtk/preview.h"
#include "platform/gtk/settings_window.h"
#include "platform/gtk/texts.h"
#include "platform/gtk/xscreensaver_file.h"
#include "platform/posix/file_store.h"
#include "shell/settings.h"

namespace {

// --install-xscreensaver: Orvae into the user's xscreensaver list with the
// settings of the file, without a window. The daemon reads the file again
// by itself when it next blanks the screen.
int installIntoXscreensaver(bool select) {
  auto file = std::make_unique<FileSettingsStore>();
  setSettingsStore(file.get());
  loadSettings();
  setSettingsStore(nullptr);
  if (file->problem()[0]) std::fprintf(stderr, "orvae-settings: %s: %s\n", file->path(), file->problem());
  const std::string path = xscreensaverFilePath();
  bool changed = false;
  ValidationMessage why;
  if (!updateXscreensaverFile(path, saverSettings, entryProgramFor(findSaverProgram()), true, select, &changed, &why)) {
    std::fprintf(stderr, "orvae-settings: %s; %s\n", why.text, _("nothing was changed"));
    return 1;
  }
  if (changed) {
    std::printf(select ? _("%s: Orvae is in the list and chosen as the screen saver\n")
                       : _("%s: Orvae is in the list of screen savers\n"),
                path.c_str());
  } else {
    std::printf(_("%s: already so, nothing to change\n"), path.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  initTranslations();
  // The preview embeds an X11 program: under Wayland the window goes to
  // XWayland when there is one.
  gdk_set_allowed_backends("x11,*");

  gboolean noPreview = FALSE;
  gboolean showVersion = FALSE;
  gboolean installXscreensaver = FALSE;
  gboolean selectOrvae = FALSE;
  const GOptionEntry entries[] = {
      {"no-preview", 0, 0, G_OPTION_ARG_NONE, &noPreview, N_("Do not start the saver for a live preview"), nullptr},
      {"version", 0, 0, G_OPTION_ARG_NONE, &showVersion, N_("Print the version and exit"), nullptr},
      {"install-xscreensaver", 0, 0, G_OPTION_ARG_NONE, &installXscreensaver,
       N_("Add Orvae to the screen savers in ~/.xscreensaver, with these settings, and exit"), nullptr},
      {"select", 0, 0, G_OPTION_ARG_NONE, &selectOrvae,
       N_("With --install-xscreensaver: also make Orvae the only screen saver xscreensaver runs"), nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  // Options first, so that --help and --version need no display.
  GError* error = nullptr;
  GOptionContext* context = g_option_context_new(nullptr);
  g_option_context_set_translation_domain(context, TEXT_DOMAIN);
  g_option_context_set_summary(context, _("Changes the settings of the Orvae screen saver, with a live preview."));
  g_option_context_add_main_entries(context, entries, TEXT_DOMAIN);
  g_option_context_add_group(context, gtk_get_option_group(FALSE));
  const bool parsed = g_option_context_parse(context, &argc, &argv, &error);
  g_option_context_free(context);
  if (!parsed) {
    std::fprintf(stderr, "orvae-settings: %s\n", error->message);
    g_error_free(error);
    return 2;
  }
  if (showVersion) {
    std::printf("orvae-settings %s\n", ORVAE_VERSION);
    return 0;
  }
  if (selectOrvae && !installXscreensaver) {
    std::fprintf(stderr, "orvae-settings: %s\n", _("--select goes with --install-xscreensaver"));
    return 2;
  }
  if (installXscreensaver) return installIntoXscreensaver(selectOrvae);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "orvae-settings: %s\n", _("cannot open the display"));
    return 2;
  }

  // The store keeps the file's text: too large for the stack.
  auto file = std::make_unique<FileSettingsStore>();
  SettingsWindowOptions options;
  options.file = file.get();
  options.quitOnClose = true;
  // The box only where there is an xscreensaver to use it, or a file of its.
  const std::string xscreensaverFile = xscreensaverFilePath();
  char* daemon = g_find_program_in_path("xscreensaver");
  if (daemon || (!xscreensaverFile.empty() && g_file_test(xscreensaverFile.c_str(), G_FILE_TEST_EXISTS)))
    options.xscreensaverFile = xscreensaverFile;
  g_free(daemon);
  options.xscreensaverProgram = entryProgramFor(findSaverProgram());
  if (!noPreview) {
    options.previewProgram = findSaverProgram();
    if (options.previewProgram.empty())
      options.previewMissing = _("The preview needs the saver program orvae, which was not found.");
  } else {
    options.previewMissing = _("No preview (--no-preview).");
  }
  auto window = std::make_unique<SettingsWindow>();
  openSettingsWindow(window.get(), options);
  gtk_main();
  const int result = window->result;
  closeSettingsWindow(window.get());
  return result == DIALOG_RESULT_OK ? 0 : 1;
}
