#include "preview/soles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "base/random.h"
#include "character/behaviour.h"
#include "character/character_buffers.h"
#include "runtime/scene_state.h"
#include "scenery/overlay.h"
#include "scenery/slideshow.h"
#include "shell/scene.h"
#include "shell/settings.h"

namespace {

struct V3 {
  double x, y, z;
};
V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 normalised(V3 a) {
  const double l = std::sqrt(dot(a, a));
  return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : a;
}
// Engine space points y down, the view up.
V3 viewSpace(const Vec4& p) { return {p.x, -p.y, p.z}; }

void drawNothing(const Vec4*, const CharacterEntry&, float, unsigned) {}

}  // namespace

SolePoint projectSole(const Vec4* vertices, int count, const CameraState& camera, int width, int height, bool fit) {
  SolePoint sole;
  if (count <= 0 || width <= 0 || height <= 0) return sole;
  int lowest = 0;
  for (int i = 1; i < count; ++i)
    if (vertices[i].y > vertices[lowest].y) lowest = i;
  // The look-at and the 30-degree projection of the frame, in doubles.
  const V3 eye = viewSpace(camera.eye), target = viewSpace(camera.target);
  const V3 forward = normalised(sub(target, eye));
  const V3 side = normalised(cross(forward, V3{0, 1, 0}));
  const V3 up = cross(side, forward);
  const V3 d = sub(viewSpace(vertices[lowest]), eye);
  const double depth = dot(d, forward);
  if (depth <= 0) return sole;
  sole.inFront = true;
  const double focal = 1.0 / std::tan(HALF_FIELD_OF_VIEW);
  const double aspect = static_cast<double>(width) / height;
  const double ndcX = focal / aspect * dot(d, side) / depth, ndcY = focal * dot(d, up) / depth;
  // Pixels of the pixel view: origin at the centre, the rectangle's y downward.
  const double x = ndcX * width * 0.5, yDown = -ndcY * height * 0.5;
  RectF full, fourByThree;
  backgroundRectangles(&full, &fourByThree, width, height);
  const RectF& r = fit ? full : fourByThree;
  const double fu = (x - r.x) / r.width, fv = (yDown - r.y) / r.height;
  // The window's visible part and the picture's rectangle on it.
  const bool inWindow = std::fabs(x) <= width * 0.5 && std::fabs(yDown) <= height * 0.5;
  if (!inWindow || fu < 0 || fu >= 1 || fv < 0 || fv >= 1) return sole;
  sole.onPicture = true;
  sole.u = static_cast<float>(0.0025 + fu * 0.995);
  sole.v = static_cast<float>(0.0025 + fv * 0.995);
  return sole;
}

bool GroundMask::at(float u, float v) const {
  if (width <= 0 || height <= 0) return false;
  const int x = std::min(std::max(static_cast<int>(u * width), 0), width - 1);
  const int y = std::min(std::max(static_cast<int>(v * height), 0), height - 1);
  return ground[static_cast<size_t>(y) * width + x] != 0;
}

bool readGroundMask(const std::string& path, GroundMask* mask, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = path + ": cannot be opened";
    return false;
  }
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  in.get();
  if (magic != "P5" || width <= 0 || height <= 0 || width > 8192 || height > 8192 || maximum != 255) {
    *why = path + ": not an 8-bit binary PGM";
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * height);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) {
    *why = path + ": shorter than its size says";
    return false;
  }
  mask->width = width;
  mask->height = height;
  mask->ground.resize(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) mask->ground[i] = bytes[i] != 0;
  return true;
}

void SoleTally::add(const SolePoint& sole, int shown, const GroundMask* masks) {
  ++ticks;
  if (!sole.inFront) {
    ++behind;
    return;
  }
  if (!sole.onPicture) {
    ++offPicture;
    return;
  }
  const int bx = std::min(static_cast<int>(sole.u * SOLE_BINS), SOLE_BINS - 1);
  const int by = std::min(static_cast<int>(sole.v * SOLE_BINS), SOLE_BINS - 1);
  ++bins[shown][by][bx];
  ++rows[std::min(static_cast<int>(sole.v * 100), 99)];
  ++shownOnPicture[shown];
  ++onPicture;
  if (!masks) return;
  if (masks[shown].at(sole.u, sole.v)) ++shownOnGround[shown];
  for (int p = 0; p < SOLE_PICTURES; ++p)
    if (masks[p].at(sole.u, sole.v)) ++onGround[p];
}

void SoleTally::merge(const SoleTally& o) {
  ticks += o.ticks;
  behind += o.behind;
  offPicture += o.offPicture;
  onPicture += o.onPicture;
  for (int p = 0; p < SOLE_PICTURES; ++p) {
    for (int y = 0; y < SOLE_BINS; ++y)
      for (int x = 0; x < SOLE_BINS; ++x) bins[p][y][x] += o.bins[p][y][x];
    shownOnPicture[p] += o.shownOnPicture[p];
    shownOnGround[p] += o.shownOnGround[p];
    onGround[p] += o.onGround[p];
  }
  for (int i = 0; i < 100; ++i) rows[i] += o.rows[i];
}

void runSoles(const SoleRun& run, const GroundMask* masks, SoleTally* tally) {
  resetSceneRecords();
  resetSettings();
  saverSettings.characterType = run.character;
  saverSettings.adjustBG = run.fit ? 1 : 0;
  saverSettings.displayBG = 1;
  applySettings();
  sceneState.windowWidth = run.width;
  sceneState.windowHeight = run.height;
  // The start-up of the scene without its GL half.
  seedRandom(run.seed);
  initCharacter(sceneState.settings.characterType);
  setupCharacterBuffers();
  resetCamera();
  setCharacterMeshDrawer(drawNothing);
  for (int t = 0; t < run.ticks; ++t) {
    // The steps of a frame that change state, in the frame's order.
    if (sceneState.settings.displayBG) {
      BackgroundDraw draw;
      stepSlideshow(&draw, &slideshowState, sceneState.settings.bgSpeed, sceneState.settings.crossFade);
    }
    updateCamera(characterPosition);
    if (sceneState.settings.characterType != CHARACTER_NONE) drawCharacter();
    if (sceneState.settings.displayLogo) stepOverlay(&overlayState, sceneState.windowWidth, sceneState.windowHeight);
    const SolePoint sole = projectSole(characterBuffers.vertices, characterBuffers.vertexCount, cameraState, run.width,
                                       run.height, run.fit);
    tally->add(sole, slideshowState.current, masks);
  }
  setCharacterMeshDrawer(nullptr);
  releaseCharacterBuffers();
  resetSceneRecords();
}

float soleRowQuantile(const SoleTally& tally, double fraction) {
  if (tally.onPicture == 0) return 0;
  const double wanted = fraction * static_cast<double>(tally.onPicture);
  int64_t sum = 0;
  for (int i = 0; i < 100; ++i) {
    sum += tally.rows[i];
    if (static_cast<double>(sum) >= wanted) return (i + 1) * 0.01f;
  }
  return 1.0f;
}

std::string describeSoles(const SoleTally& t, bool withMasks) {
  std::string out;
  char line[512];
  auto pct = [](int64_t part, int64_t whole) { return whole > 0 ? 100.0 * static_cast<double>(part) / whole : 0.0; };
  std::snprintf(line, sizeof line,
                "ticks %lld: on the picture %.2f %%, off it (black band or outside the window) %.2f %%, behind "
                "the eye %.2f %%\n",
                static_cast<long long>(t.ticks), pct(t.onPicture, t.ticks), pct(t.offPicture, t.ticks),
                pct(t.behind, t.ticks));
  out += line;
  std::snprintf(line, sizeof line,
                "rows (v, 0 top): 1 %% above %.2f, 5 %% above %.2f, median %.2f, 95 %% above %.2f, "
                "99 %% above %.2f\n",
                soleRowQuantile(t, 0.01), soleRowQuantile(t, 0.05), soleRowQuantile(t, 0.5), soleRowQuantile(t, 0.95),
                soleRowQuantile(t, 0.99));
  out += line;
  out += "share of soles by row band:\n";
  for (int b = 0; b < 20; ++b) {
    int64_t n = 0;
    for (int i = b * 5; i < b * 5 + 5; ++i) n += t.rows[i];
    if (n == 0) continue;
    std::snprintf(line, sizeof line, "  v %.2f-%.2f %6.2f %%\n", b * 0.05, b * 0.05 + 0.05, pct(n, t.onPicture));
    out += line;
  }
  for (int p = 0; p < SOLE_PICTURES; ++p) {
    std::snprintf(line, sizeof line, "picture %d (bg%d) shown with %lld soles on it; per mille per cell, %dx%d:\n", p,
                  120 + p, static_cast<long long>(t.shownOnPicture[p]), SOLE_BINS, SOLE_BINS);
    out += line;
    if (t.shownOnPicture[p] == 0) continue;
    for (int y = 0; y < SOLE_BINS; ++y) {
      out += "  ";
      for (int x = 0; x < SOLE_BINS; ++x) {
        const int64_t n = t.bins[p][y][x];
        if (n == 0) {
          out += "    .";
        } else {
          std::snprintf(line, sizeof line, " %4.0f", 1000.0 * static_cast<double>(n) / t.shownOnPicture[p]);
          out += line;
        }
      }
      out += "\n";
    }
  }
  if (withMasks) {
    for (int p = 0; p < SOLE_PICTURES; ++p) {
      std::snprintf(line, sizeof line,
                    "picture %d (bg%d): on ground %.2f %% of all soles on the picture, %.2f %% while it is shown\n", p,
                    120 + p, pct(t.onGround[p], t.onPicture), pct(t.shownOnGround[p], t.shownOnPicture[p]));
      out += line;
    }
  }
  return out;
}
