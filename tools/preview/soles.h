#pragma once
// Where the character's soles land on the background picture: each tick
// the lowest skinned vertex is carried through the camera and the
// projection onto the window, and from there into the picture's own
// coordinates, so that fitting and the window's aspect are accounted for.
#include <cstdint>
#include <string>
#include <vector>

#include "motion/math.h"
#include "runtime/saver_settings.h"
#include "scenery/camera.h"

constexpr int SOLE_PICTURES = 4;
constexpr int SOLE_BINS = 16;  // histogram columns and rows over the picture

// One sole, in texture coordinates of the picture shown (0..1, v = 0 at
// the top row), as drawTexturedQuad samples it.
struct SolePoint {
  bool inFront = false;    // ahead of the eye
  bool onPicture = false;  // inside the picture's rectangle on screen
  float u = 0, v = 0;
};

// The lowest of count skinned vertices (engine space, y down) seen by
// camera in a width x height window whose picture is fitted or not.
SolePoint projectSole(const Vec4* vertices, int count, const CameraState& camera, int width, int height, bool fit);

// Ground a person could stand on, per picture pixel; top row first.
struct GroundMask {
  int width = 0, height = 0;
  std::vector<uint8_t> ground;  // 0 or 1
  bool at(float u, float v) const;
};
// A binary PGM (P5) as the generator writes it: nonzero is ground.
bool readGroundMask(const std::string& path, GroundMask* mask, std::string* why);

struct SoleTally {
  int64_t ticks = 0;
  int64_t behind = 0;      // sole behind the eye
  int64_t offPicture = 0;  // on a black band or outside the window
  // Soles on the picture, over every tick, by the picture shown then.
  int64_t bins[SOLE_PICTURES][SOLE_BINS][SOLE_BINS] = {};
  int64_t shownOnPicture[SOLE_PICTURES] = {};
  int64_t shownOnGround[SOLE_PICTURES] = {};  // on that picture's ground
  // Every sole on the picture measured against each mask, as if that
  // picture were shown all the time: the placement is the same for all four.
  int64_t onPicture = 0;
  int64_t onGround[SOLE_PICTURES] = {};
  // Rows of the picture the soles fall on, 0.01 of the height each.
  int64_t rows[100] = {};

  void add(const SolePoint& sole, int shown, const GroundMask* masks);
  void merge(const SoleTally& other);
};

struct SoleRun {
  int character = CHARACTER_BOY;
  uint32_t seed = 1;
  int width = 160, height = 120;
  bool fit = false;
  int ticks = 30000;
};

// One seeded run of the saver's per-tick state (settings, slideshow,
// camera, behaviour and skinning, overlay draws) in the order a frame steps
// them, without drawing; masks may be null. Leaves the scene records as a
// fresh process has them.
void runSoles(const SoleRun& run, const GroundMask* masks, SoleTally* tally);

// The v above which the given fraction of the soles on the picture lies,
// to the row (0.01 of the height).
float soleRowQuantile(const SoleTally& tally, double fraction);
// A readable report: the row distribution, the histogram of each picture
// and, with masks, the share on ground.
std::string describeSoles(const SoleTally& tally, bool withMasks);
