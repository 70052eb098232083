// run: the saver scene offscreen for a number of ticks, as fast as it goes,
// written out as a last-frame PNG, an animated GIF and/or a contact sheet.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/trace.h"
#include "motion/player.h"
#include "platform/headless/command.h"
#include "platform/headless/image_io.h"
#include "platform/headless/offscreen.h"
#include "platform/headless/options.h"
#include "platform/headless/scene_check.h"
#include "platform/posix/file_store.h"
#include "platform/posix/resources.h"
#include "runtime/scene_state.h"
#include "shell/canvas.h"
#include "shell/memory_store.h"
#include "shell/scene.h"
#include "shell/settings.h"
#include "shell/settings_store.h"

namespace {

// Turns the arguments into one RunOptions, sets up settings, GL context, trace and seed, and then
// drives the global scene through create, ticks and destroy in a single loop. Each pass applies
// the resizes due, ticks, checks if asked, and reads the frame back only when a GIF, the sheet or
// the final PNG wants it. Failures to resize or write are remembered in the status while the run
// goes on, so the other outputs are still attempted. The exit status is 2 for bad arguments, 3 for
// a failed check and 1 for other failures.
constexpr int TICK_CENTISECONDS = 2;  // the saver ticks every 20 ms

// The window takes a new size once tick ticks have run.
struct Reshape {
  // Compared with the zero-based loop index: with 100, the first hundred ticks run at the old size
  // and the next one at the new.
  int tick;
  int width, height;
};

struct RunOptions {
  int ticks = 500;
  int width = 640, height = 480;
  std::vector<Reshape> reshapes;  // in the order given
  bool seedGiven = false;
  uint32_t seed = 0;
  bool useStore = true;
  bool trace = false;
  int every = 1;
  int sheetFrames = 12;
  int columns = 4;
  int thumbWidth = 320;
  std::string png, gif, sheet;
  std::vector<std::string> overrides;
  bool check = false;
  int reportEvery = 0;
  bool fullRedraw = false;
  bool canvasReport = false;
  int colourBits = 32;
  std::string hashes;
};

void usage(FILE* to) {
  std::fprintf(to,
               "usage: orvae-headless run [options]\n"
               "  --ticks N          ticks to run (default 500, 10 s of saver time)\n"
               "  --size WxH         window size in pixels (default 640x480)\n"
               "  --reshape-at T WxH after T ticks (0 to ticks-1) the window becomes WxH, as a\n"
               "                     resized window does; repeatable. The GIF and the sheet\n"
               "                     frames are as large as the largest size, smaller ones at\n"
               "                     their top left on black\n"
               "  --seed S           seed the random generator with S instead of the time\n"
               "  --set NAME=VALUE   a setting over the store, e.g. character=2 speed=80 white=1\n"
               "                     background=0 fit=1 logo=0 crossfade=1 interval=10 (repeatable)\n"
               "  --no-store         start from the defaults, not the per-user settings file\n"
               "  --png FILE         write the last frame as PNG\n"
               "  --gif FILE         write every K-th frame as an animated GIF\n"
               "  --every K          frames between recorded ones (default 1)\n"
               "  --sheet FILE       write a contact sheet of frames spread over the run (PNG)\n"
               "  --sheet-frames N   frames on the sheet (default 12, the last frame included)\n"
               "  --columns C        sheet columns (default 4)\n"
               "  --thumb-width W    largest sheet thumbnail width (default 320)\n"
               "  --trace            write the trace lines to standard output\n"
               "  --check            after every tick check what must always hold (frame inside\n"
               "                     the clip, finite bone matrices and positions, heading about\n"
               "                     the vertical, slideshow and overlay counters, random draws);\n"
               "                     stop at the first violation with exit status 3\n"
               "  --report-every K   every K ticks write the tick, the clip and the resident\n"
               "                     memory to standard error, after the settings the first\n"
               "                     tick used\n"
               "  --colour-bits B    32 (RGBA8, the default) or 16 (5-6-5, as a 16-bit display)\n"
               "  --full-redraw      draw every frame whole, as without a canvas of its own\n"
               "  --frame-hashes F   write a hash of every tick's frame to F, one line a tick\n"
               "  --canvas-report    at the end, how many ticks were drawn on the scene's own\n"
               "                     canvas and how much of it they redrew on average\n");
}

// Returns 0 to go on, -1 after --help, else the exit status.
int parseOptions(int argc, char** argv, RunOptions* o) {
  const std::vector<CommandOption> options = {
      numberOption("--ticks", 1, 100000000, &o->ticks, "needs a tick count of at least 1"),
      sizeOption([=](int w, int h) {
        o->width = w;
        o->height = h;
      }),
      {"--reshape-at", 2,
       [=](const char* const* v) -> const char* {
         Reshape r{};
         long long n = 0;
         if (!parseNumber(v[0], 0, 100000000, &n) || !parseSize(v[1], &r.width, &r.height))
           return "needs a tick count and WxH, each 1 to 16384";
         r.tick = static_cast<int>(n);
         o->reshapes.push_back(r);
         return nullptr;
       }},
      seedOption([=](uint32_t seed) {
        o->seedGiven = true;
        o->seed = seed;
      }),
      {"--set", 1,
       [=](const char* const* v) -> const char* {
         if (!v[0]) return "needs NAME=VALUE";
         o->overrides.push_back(v[0]);
         return nullptr;
       }},
      {"--no-store", 0,
       [=](const char* const*) -> const char* {
         o->useStore = false;
         return nullptr;
       }},
      switchOption("--trace", &o->trace),
      switchOption("--check", &o->check),
      {"--colour-bits", 1,
       [=](const char* const* v) -> const char* {
         long long n = 0;
         if (!parseNumber(v[0], 16, 32, &n) || (n != 16 && n != 32)) return "needs 16 or 32";
         o->colourBits = static_cast<int>(n);
         return nullptr;
       }},
      switchOption("--full-redraw", &o->fullRedraw),
      switchOption("--canvas-report", &o->canvasReport),
      textOption("--frame-hashes", &o->hashes, "needs a file name"),
      numberOption("--report-every", 1, 100000000, &o->reportEvery, "needs a tick count of at least 1"),
      textOption("--png", &o->png, "needs a file name"),
      textOption("--gif", &o->gif, "needs a file name"),
      textOption("--sheet", &o->sheet, "needs a file name"),
      numberOption("--every", 1, 100000, &o->every, "needs a number of at least 1"),
      numberOption("--sheet-frames", 1, 1000, &o->sheetFrames, "needs 1 to 1000"),
      numberOption("--columns", 1, 100, &o->columns, "needs 1 to 100"),
      numberOption("--thumb-width", 8, 16384, &o->thumbWidth, "needs 8 to 16384"),
  };
  const int status = parseCommandOptions("run", argc, argv, options, usage);
  if (status != 0) return status;
  for (const Reshape& r : o->reshapes) {
    if (r.tick >= o->ticks) {
      std::fprintf(stderr, "run: --reshape-at %d comes after the last tick (%d ticks)\n", r.tick, o->ticks);
      return 2;
    }
  }
  return 0;
}

// The frame as a width x height recording holds it: itself when it fits
// exactly, else put at the top left of *canvas, on black.
const Image& onCanvas(const Image& frame, int width, int height, Image* canvas) {
  // The result refers to either frame or *canvas, so both must outlive its use. An exact fit needs
  // no copy.
  if (frame.width == width && frame.height == height) return frame;
  *canvas = makeImage(width, height, 0, 0, 0);
  blit(*canvas, frame, 0, 0);
  return *canvas;
}

// FNV-1a over the frame's bytes: any pixel changed changes it.
uint64_t frameHash(const std::vector<unsigned char>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// The contact sheet: tiles of the chosen frames, row by row, on black.
class ContactSheet {
 public:
  ContactSheet(int frames, int columns, int factor) : frames_(frames), columns_(columns), factor_(factor) {}

  // Tick (0-based) of sheet frame i: spread evenly, the last one last.
  static int tickOf(int i, int frames, int ticks) {
    // With 500 ticks and 12 frames, frame 0 is tick 500 / 12 - 1 = 40 and frame 11 is 6000 / 12 -
    // 1 = 499. The product can reach 1000 * 100000000, which needs long long.
    return static_cast<int>((static_cast<long long>(i + 1) * ticks) / frames) - 1;
  }

  void add(const Image& frame) {
    Image tile = shrink(frame, factor_);
    // The first tile fixes the sheet's size, so later frames must have the same dimensions;
    // runScene ensures this by passing canvas-sized images.
    if (sheet_.width == 0) {
      // Fewer frames than columns narrow the sheet, and the row count rounds up: 12 frames in 5
      // columns take 3 rows. Tiles of 320 x 240 in 4 columns and 3 rows give 4 * 324 + 4 = 1300 by
      // 3 * 244 + 4 = 736.
      int cols = frames_ < columns_ ? frames_ : columns_;
      int rows = (frames_ + columns_ - 1) / columns_;
      sheet_ = makeImage(cols * (tile.width + GAP) + GAP, rows * (tile.height + GAP) + GAP, 24, 24, 24);
    }
    int col = count_ % columns_, row = count_ / columns_;
    blit(sheet_, tile, GAP + col * (tile.width + GAP), GAP + row * (tile.height + GAP));
    ++count_;
  }
  const Image& image() const { return sheet_; }

 private:
  static constexpr int GAP = 4;
  int frames_, columns_, factor_;
  int count_ = 0;
  Image sheet_;
};

int runScene(int argc, char** argv) {
  RunOptions o;
  int status = parseOptions(argc, argv, &o);
  if (status != 0) return status < 0 ? 0 : status;

  clearSettingOverrides();
  for (const std::string& text : o.overrides) {
    ValidationMessage why;
    if (!parseSettingOverride(text.c_str(), &why)) {
      std::fprintf(stderr, "run: --set %s: %s\n", text.c_str(), why.text);
      return 2;
    }
  }
  // The file store is large (it keeps the file's text); keep it off the stack.
  std::unique_ptr<SettingsStore> store;
  if (o.useStore) {
    auto file = std::make_unique<FileSettingsStore>();
    if (!file->hasPath()) std::fprintf(stderr, "run: no home folder, so no settings file: using the defaults\n");
    store = std::move(file);
  } else {
    store = std::make_unique<MemorySettingsStore>();
  }
  setSettingsStore(store.get());

  OffscreenGl gl;
  std::string why;
  if (!gl.open(o.width, o.height, &why, o.colourBits)) {
    std::fprintf(stderr, "run: no offscreen GL context: %s\n", why.c_str());
    setSettingsStore(nullptr);
    return 1;
  }
  if (o.trace) {
    resetTraceSink();
  } else {
    setTraceSink(nullptr, nullptr);
  }
  installPosixPlatformServices();
  if (o.seedGiven) forceSceneSeed(o.seed);
  useCanvas(offscreenGlFunction);
  forceFullRedraw(o.fullRedraw);
  FILE* hashes = nullptr;
  if (!o.hashes.empty() && !(hashes = std::fopen(o.hashes.c_str(), "w"))) {
    std::fprintf(stderr, "run: %s: %s\n", o.hashes.c_str(), std::strerror(errno));
    setSettingsStore(nullptr);
    return 1;
  }

  // Recordings hold every size the window takes.
  int canvasWidth = o.width, canvasHeight = o.height;
  for (const Reshape& r : o.reshapes) {
    if (r.width > canvasWidth) canvasWidth = r.width;
    if (r.height > canvasHeight) canvasHeight = r.height;
  }
  GifWriter gif;
  if (!o.gif.empty() && !gif.open(o.gif, canvasWidth, canvasHeight, TICK_CENTISECONDS * o.every, &why)) {
    std::fprintf(stderr, "run: %s: %s\n", o.gif.c_str(), why.c_str());
    setSettingsStore(nullptr);
    return 1;
  }
  int sheetFrames = o.sheetFrames < o.ticks ? o.sheetFrames : o.ticks;
  int factor = (canvasWidth + o.thumbWidth - 1) / o.thumbWidth;
  ContactSheet sheet(sheetFrames, o.columns, factor);
  int nextSheet = 0;
  int gifFrames = 0;
  Image last;

  sceneCreate(o.width, o.height);
  SceneCheck check;
  primeSceneCheck(&check);
  long firstResident = 0;
  bool checkFailed = false;
  for (int t = 0; t < o.ticks; ++t) {
    for (const Reshape& r : o.reshapes) {
      if (r.tick != t) continue;
      if (!gl.resize(r.width, r.height, &why)) {
        std::fprintf(stderr, "run: --reshape-at %d %dx%d: %s\n", r.tick, r.width, r.height, why.c_str());
        status = 1;
        continue;
      }
      sceneReshape(r.width, r.height);
    }
    sceneTick();
    if (o.check) {
      ValidationMessage broken;
      if (!checkSceneTick(&check, &broken)) {
        std::fprintf(stderr, "run: check failed at tick %d (character %d, clip %s, frame %g): %s\n", t + 1,
                     sceneState.settings.characterType, playingClipName(motionPlayer.clip), motionPlayer.frame,
                     broken.text);
        checkFailed = true;
        break;
      }
    }
    if (t == 0) firstResident = residentKilobytes();
    // What the run is really using, for a script to hold against what it meant to set.
    if (t == 0 && o.reportEvery) {
      std::fprintf(stderr, "report: settings");
      for (const SettingDefinition& d : settingDefinitions)
        std::fprintf(stderr, " %s=%d", d.key, saverSettings.*d.field);
      std::fprintf(stderr, "\n");
    }
    if (o.reportEvery && (t + 1) % o.reportEvery == 0) {
      std::fprintf(stderr, "report: tick %d rss %ld KB clip %s\n", t + 1, residentKilobytes(),
                   playingClipName(motionPlayer.clip));
    }
    if (hashes) {
      const std::vector<unsigned char> rgba = gl.readRgba();
      std::fprintf(hashes, "%d %dx%d %016llx\n", t + 1, gl.width(), gl.height(),
                   static_cast<unsigned long long>(frameHash(rgba)));
    }
    bool toGif = !o.gif.empty() && t % o.every == 0;
    bool toSheet =
        !o.sheet.empty() && nextSheet < sheetFrames && t == ContactSheet::tickOf(nextSheet, sheetFrames, o.ticks);
    bool isLast = t == o.ticks - 1 && !o.png.empty();
    if (!toGif && !toSheet && !isLast) continue;
    Image frame = grabOpaque(gl, gl.width(), gl.height());
    Image canvas;
    const Image& recorded = onCanvas(frame, canvasWidth, canvasHeight, &canvas);
    if (toGif) {
      if (!gif.addFrame(recorded)) {
        std::fprintf(stderr, "run: %s: could not add frame %d\n", o.gif.c_str(), t);
        status = 1;
      }
      ++gifFrames;
    }
    if (toSheet) {
      sheet.add(recorded);
      ++nextSheet;
    }
    if (isLast) last = std::move(frame);
  }
  const long lastResident = residentKilobytes();
  if (o.canvasReport) {
    const long frames = canvasFramesPresented();
    const double window = static_cast<double>(gl.width()) * gl.height();
    std::fprintf(stderr, "canvas: %ld of %d ticks drawn on it, %.1f %% of it redrawn on average\n", frames, o.ticks,
                 frames > 0 ? 100.0 * static_cast<double>(canvasPixelsRedrawn()) / frames / window : 0.0);
  }
  sceneDestroy();
  forceFullRedraw(false);
  if (hashes && std::fclose(hashes) != 0) {
    std::fprintf(stderr, "run: %s: could not be written\n", o.hashes.c_str());
    status = 1;
  }
  resetTraceSink();
  setSettingsStore(nullptr);
  if (o.check && !checkFailed) {
    std::fprintf(stderr, "check: %d ticks, every check held; resident memory %ld KB after tick 1, %ld KB at the end\n",
                 o.ticks, firstResident, lastResident);
  }

  if (!o.gif.empty()) {
    if (!gif.close()) {
      std::fprintf(stderr, "run: %s: could not be written\n", o.gif.c_str());
      status = 1;
    } else {
      std::fprintf(stderr, "run: wrote %s (%d frames, every %d ticks)\n", o.gif.c_str(), gifFrames, o.every);
    }
  }
  if (!o.sheet.empty()) {
    if (!writePng(o.sheet, sheet.image(), &why)) {
      std::fprintf(stderr, "run: %s: %s\n", o.sheet.c_str(), why.c_str());
      status = 1;
    } else {
      std::fprintf(stderr, "run: wrote %s (%d frames, ticks", o.sheet.c_str(), sheetFrames);
      for (int i = 0; i < sheetFrames; ++i)
        std::fprintf(stderr, " %d", ContactSheet::tickOf(i, sheetFrames, o.ticks) + 1);
      std::fprintf(stderr, ")\n");
    }
  }
  if (!o.png.empty()) {
    if (!writePng(o.png, last, &why)) {
      std::fprintf(stderr, "run: %s: %s\n", o.png.c_str(), why.c_str());
      status = 1;
    } else {
      std::fprintf(stderr, "run: wrote %s (tick %d)\n", o.png.c_str(), o.ticks);
    }
  }
  return checkFailed ? 3 : status;
}

}  // namespace

static const CommandRegistrar reg{
    {"run", "run the saver scene for N ticks; write a PNG, a GIF and/or a contact sheet", runScene}};
