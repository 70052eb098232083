// The web host: the saver in a canvas. The page loads this program, which
// builds the scene in a WebGL context through emscripten's legacy GL
// emulation, ticks it from the browser's animation frames, keeps the
// settings in localStorage and lends the settings panel the dialog rules.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/gl.h"
#include "base/trace.h"
#include "character/character_buffers.h"
#include "character/immediate_mesh.h"
#include "platform/posix/bitmap_loader.h"
#include "platform/posix/resources.h"
#include "platform/web/local_storage_store.h"
#include "platform/web/pacing.h"
#include "platform/web/page_query.h"
#include "platform/web/settings_panel.h"
#include "runtime/scene_state.h"
#include "shell/canvas.h"
#include "shell/scene.h"
#include "shell/settings.h"

// In web_library.js.
extern "C" {
int orvae_storage_available();
int orvae_storage_get(const char* name, char* out, int size);
int orvae_storage_set(const char* name, const char* text);
int orvae_page_query(char* out, int size);
void orvae_query_rejected(const char* text);
void orvae_console_log(const char* text);
int orvae_create_context();
void orvae_no_webgl();
int orvae_canvas_size(int* width, int* height);
int orvae_page_hidden();
void orvae_first_frame();
}

namespace {

bool storageAvailable() { return orvae_storage_available() != 0; }
int storageGet(const char* name, char* out, int size) { return orvae_storage_get(name, out, size); }
bool storageSet(const char* name, const char* text) { return orvae_storage_set(name, text) != 0; }

LocalStorageSettingsStore store({storageAvailable, storageGet, storageSet});
TickSchedule pacer = {.policy = CATCH_UP_FOUR_TICKS};
SettingsPanel panel;
std::string panelText;
double tickMilliseconds = 0.0;
bool firstFrameShown = false;
std::vector<unsigned char> snapshot;
std::vector<unsigned char> logoRgba;
int logoWidth = 0, logoHeight = 0;

// A refused address value: the console and, briefly, the page say why.
void reportRejected(const char* text, void*) { orvae_query_rejected(text); }

// The console shows a line per call; trace lines bring their own newline.
void traceToConsole(const char* text, void*) {
  std::string line(text);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  orvae_console_log(line.c_str());
}

EM_BOOL onAnimationFrame(double now, void*) {
  if (orvae_page_hidden()) {
    pauseTicks(&pacer);
    return EM_TRUE;
  }
  const int due = takeDueTicks(&pacer, frameTimeNanoseconds(now));
  if (due == 0) return EM_TRUE;
  // A new size clears the canvas, so it is taken only when a frame follows.
  int width = 0, height = 0;
  if (orvae_canvas_size(&width, &height)) sceneReshape(width, height);
  for (int i = 0; i < due; ++i) {
    // The page shows only the last tick of a frame. The ones before it step
    // the scene all the same but draw into an empty scissor box, so that a
    // late frame does not make the browser rasterise pictures nobody sees.
    const bool unseen = i + 1 < due;
    if (unseen) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(0, 0, 0, 0);
    }
    const double start = emscripten_get_now();
    sceneTick();
    tickMilliseconds += emscripten_get_now() - start;
    if (unseen) glDisable(GL_SCISSOR_TEST);
  }
  if (!firstFrameShown) {
    firstFrameShown = true;
    orvae_first_frame();
  }
  return EM_TRUE;
}

const char* panelView() {
  panelText = panelViewJson(panel);
  return panelText.c_str();
}

}  // namespace

// What the page's script calls.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* orvae_dialog_description() {
  static const std::string description = dialogDescriptionJson();
  return description.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* orvae_panel_open() {
  panelOpen(&panel);
  return panelView();
}

EMSCRIPTEN_KEEPALIVE const char* orvae_panel_view() { return panelView(); }

EMSCRIPTEN_KEEPALIVE const char* orvae_panel_scroll(int control, int request, int thumb) {
  panelScroll(&panel, control, static_cast<ScrollRequest>(request), thumb);
  return panelView();
}

EMSCRIPTEN_KEEPALIVE const char* orvae_panel_set(int control, int value) {
  panelSetControl(&panel, control, value);
  return panelView();
}

EMSCRIPTEN_KEEPALIVE int orvae_panel_command(int control, int notification) {
  return panelCommand(&panel, control, notification);
}

// The dialog's logo picture as RGBA rows, top first; null when missing.
EMSCRIPTEN_KEEPALIVE const unsigned char* orvae_logo(int* width, int* height) {
  if (logoRgba.empty()) {
    BitmapPixels logo;
    if (!loadEmbeddedBitmap(DIALOG_LOGO_BITMAP, 0, 0, &logo)) return nullptr;
    logoRgba = opaqueRgba(logo);
    logoWidth = logo.width;
    logoHeight = logo.height;
  }
  *width = logoWidth;
  *height = logoHeight;
  return logoRgba.data();
}

// The frame just drawn, as GL reads it: RGBA rows, bottom first. Valid
// until the browser shows the frame, so a caller reads it in the same task
// as the tick.
EMSCRIPTEN_KEEPALIVE const unsigned char* orvae_snapshot(int* width, int* height) {
  *width = sceneState.windowWidth;
  *height = sceneState.windowHeight;
  snapshot.assign(static_cast<size_t>(*width) * *height * 4, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, *width, *height, GL_RGBA, GL_UNSIGNED_BYTE, snapshot.data());
  return snapshot.data();
}

EMSCRIPTEN_KEEPALIVE double orvae_ticks() { return static_cast<double>(pacer.ticks); }
EMSCRIPTEN_KEEPALIVE double orvae_tick_milliseconds() { return tickMilliseconds; }
EMSCRIPTEN_KEEPALIVE int orvae_built_character() { return builtCharacter(); }
// Ticks drawn on the scene's own canvas (none where WebGL gave it none).
EMSCRIPTEN_KEEPALIVE double orvae_canvas_frames() { return static_cast<double>(canvasFramesPresented()); }
EMSCRIPTEN_KEEPALIVE void orvae_pause() { pauseTicks(&pacer); }
// 1 once the browser refused to keep a saved setting: it lasts for the visit.
EMSCRIPTEN_KEEPALIVE int orvae_settings_for_visit() { return store.keptForVisit() ? 1 : 0; }

}  // extern "C"

int main() {
  installPosixPlatformServices();
  // The emulation joins immediate-mode strips into few draws of its own; its
  // client arrays do not draw the character as the desktop does.
  setCharacterMeshDrawer(drawCharacterMeshImmediate);
  setSettingsStore(&store);

  std::vector<char> query(4096);
  int length = orvae_page_query(query.data(), static_cast<int>(query.size()));
  if (length >= static_cast<int>(query.size())) {
    query.resize(static_cast<size_t>(length) + 1);
    orvae_page_query(query.data(), static_cast<int>(query.size()));
  }
  PageOptions options;
  clearSettingOverrides();
  applyPageQuery(query.data(), &options, reportRejected, nullptr);
  if (options.trace) {
    setTraceSink(traceToConsole, nullptr);
  } else {
    setTraceSink(nullptr, nullptr);
  }
  if (options.seedGiven) forceSceneSeed(options.seed);

  if (!orvae_create_context()) {
    orvae_no_webgl();
    return 1;
  }
  // WebGL's framebuffers: the scene keeps its own canvas on one.
  useCanvas([](const char* name) { return emscripten_webgl_get_proc_address(name); });
  int width = 0, height = 0;
  orvae_canvas_size(&width, &height);
  sceneCreate(width, height);
  emscripten_request_animation_frame_loop(onAnimationFrame, nullptr);
  return 0;
}
