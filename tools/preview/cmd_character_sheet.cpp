// character-sheet: one character in its bind pose or in a test pose, skinned
// and drawn by the runtime's own code, from the front, three-quarter, side
// and back, white on black and black on mid-grey, as one contact sheet.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "character/catalogue.h"
#include "character/skinning.h"
#include "character_data.h"
#include "motion/pose.h"
#include "motion/skeleton.h"
#include "platform/headless/command.h"
#include "platform/headless/image_io.h"
#include "platform/headless/offscreen.h"
#include "platform/posix/resources.h"
#include "preview_options.h"
#include "runtime/scene_state.h"
#include "scenery/textures.h"
#include "sheet_cell.h"

namespace {

constexpr int CELL_W = 256, CELL_H = 384, SUPERSAMPLE = 3;

// Bone indices of the shared tree, as the generator numbers them.
enum : int {
  SPINE = 1,
  CHEST = 2,
  NECK = 3,
  HEAD = 4,
  UPPER_ARM_L = 15,
  FORE_ARM_L = 16,
  HAND_L = 17,
  UPPER_ARM_R = 21,
  FORE_ARM_R = 22,
  HAND_R = 23,
  THIGH_L = 26,
  SHIN_L = 27,
  FOOT_L = 28,
  THIGH_R = 30,
  SHIN_R = 31,
  FOOT_R = 32,
};

// A turn about an axis of the bone's own frame, in the engine's convention
// (the conjugate of the usual quaternion), to follow its bind rotation.
Quat localTurn(double ax, double ay, double az, double degrees) {
  const double h = degrees * M_PI / 360, s = std::sin(h);
  return {static_cast<float>(-ax * s), static_cast<float>(-ay * s), static_cast<float>(-az * s),
          static_cast<float>(std::cos(h))};
}

void turnBone(std::vector<PoseEntry>& pose, int bone, const Quat& turn) {
  quatMul(pose[bone].rotation, pose[bone].rotation, turn);
}

// A pose that works every joint hard at once: a stride with the front knee
// bent 70 degrees, elbows at right angles, the torso twisted, the head
// turned. Leg and arm bones flex about their local z (positive bends a knee
// back and an elbow forward); the trunk turns about its local y.
void actionPose(std::vector<PoseEntry>& pose) {
  turnBone(pose, THIGH_L, localTurn(0, 0, 1, -55));
  turnBone(pose, SHIN_L, localTurn(0, 0, 1, 70));
  turnBone(pose, FOOT_L, localTurn(0, 0, 1, -10));
  turnBone(pose, THIGH_R, localTurn(0, 0, 1, 30));
  turnBone(pose, SHIN_R, localTurn(0, 0, 1, 25));
  turnBone(pose, FOOT_R, localTurn(0, 0, 1, 15));
  turnBone(pose, UPPER_ARM_L, localTurn(0, 0, 1, -35));
  turnBone(pose, FORE_ARM_L, localTurn(0, 0, 1, 90));
  turnBone(pose, UPPER_ARM_R, localTurn(0, 0, 1, 40));
  turnBone(pose, FORE_ARM_R, localTurn(0, 0, 1, 90));
  turnBone(pose, HAND_R, localTurn(0, 0, 1, 15));
  turnBone(pose, SPINE, localTurn(0, 1, 0, 10));
  turnBone(pose, CHEST, localTurn(0, 1, 0, 10));
  turnBone(pose, NECK, localTurn(0, 1, 0, 10));
  turnBone(pose, HEAD, localTurn(0, 1, 0, 20));
}

// The stored bind rotations (turned into the test pose when asked), the half
// turn into engine space on the top-level bones, feet on the ground (engine
// y = 0).
void poseVertices(const CharacterEntry& entry, bool action, std::vector<Vec4>& vertices) {
  std::vector<PoseEntry> pose(entry.boneCount);
  for (int b = 0; b < entry.boneCount; ++b) pose[b] = {0, entry.boneTable[b].bindRotation};
  if (action) actionPose(pose);
  for (int b = 0; b != -1; b = entry.boneTable[b].nextSibling) quatMul(pose[b].rotation, rootFlip, pose[b].rotation);
  std::vector<Mat4> matrices(entry.boneCount);
  vertices.assign(entry.vertexCount, Vec4{0, 0, 0, 1});
  Vec4 position{0, 0, 0, 1};
  for (int pass = 0; pass < 2; ++pass) {
    resetMatrixStack();
    resetQuaternionStack();
    evaluateSkeleton(matrices.data(), entry.boneTable, pose.data(), position);
    skinVertices(vertices.data(), matrices.data(), entry);
    float lowest = -1e9f;  // engine y grows downward
    for (const Vec4& v : vertices) lowest = std::max(lowest, v.y);
    position.y -= lowest;
  }
}

void usage(FILE* to) {
  std::fprintf(to, "usage: character-sheet --character boy|girl [--pose bind|action] --out FILE.png\n");
}

int runCharacterSheet(int argc, char** argv) {
  int character = CHARACTER_NONE;
  std::string out, poseName = "bind";
  const std::vector<CommandOption> options = {
      characterOption(&character),
      textOption("--out", &out, "needs a file name"),
      {"--pose", 1,
       [&](const char* const* v) -> const char* {
         if (!v[0] || (std::strcmp(v[0], "bind") && std::strcmp(v[0], "action"))) return "needs bind or action";
         poseName = v[0];
         return nullptr;
       }},
  };
  const int status = parseCommandOptions("character-sheet", argc, argv, options, usage);
  if (status != 0) return status < 0 ? 0 : status;
  if (!character || out.empty()) {
    usage(stderr);
    return 2;
  }
  const std::string who = characterName(character);
  const CharacterEntry& entry = characterCatalogue[character];
  OffscreenGl gl;
  std::string why;
  if (!gl.open(CELL_W * SUPERSAMPLE, CELL_H * SUPERSAMPLE, &why)) {
    std::fprintf(stderr, "character-sheet: %s\n", why.c_str());
    return 1;
  }
  std::vector<Vec4> vertices;
  poseVertices(entry, poseName == "action", vertices);
  float top = 0;
  for (const Vec4& v : vertices) top = std::max(top, -v.y);
  // Framed so that the character fills most of the cell's height.
  const double distance = top * 0.62 / std::tan(15.0 * M_PI / 180);
  // The runtime's own loader, so the sheet shows the texture as the saver builds it.
  installPosixPlatformServices();
  sceneState.settings.characterType = character;
  uint32_t texture = 0;
  loadCharacterTexture(&texture);

  const double headings[4] = {0, 45, 90, 180};  // front, three-quarter, side, back
  Image sheet = makeImage(CELL_W * 4, CELL_H * 2, 0, 0, 0);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 4; ++col) {
      const bool white = row == 0;
      beginSheetCell(CELL_W * SUPERSAMPLE, CELL_H * SUPERSAMPLE, white ? 0.0f : 0.5f,
                     [] { gluPerspective(30.0, static_cast<double>(CELL_W) / CELL_H, 0.1, 100.0); });
      // The camera circles the character: it faces +z, so the front view
      // looks from +z.
      const double a = headings[col] * M_PI / 180;
      gluLookAt(distance * std::sin(a), top * 0.5, distance * std::cos(a), 0, top * 0.5, 0, 0, 1, 0);
      drawCharacterMesh(vertices.data(), entry, white ? 1.0f : 0.0f, texture);
      // The screen shows colour only; the opaque pass leaves the texture's
      // alpha at the current coordinate in the buffer.
      const Image cell = grabOpaque(gl, CELL_W * SUPERSAMPLE, CELL_H * SUPERSAMPLE);
      blit(sheet, shrink(cell, SUPERSAMPLE), col * CELL_W, row * CELL_H);
    }
  if (!writePng(out, sheet, &why)) {
    std::fprintf(stderr, "character-sheet: %s\n", why.c_str());
    return 1;
  }
  std::printf("character-sheet: %s, %s pose, %d vertices, height %.3f, written to %s\n", who.c_str(), poseName.c_str(),
              entry.vertexCount, top, out.c_str());
  return 0;
}

const CommandRegistrar reg{
    {"character-sheet",
     "render a character in bind pose or a test pose from four sides, white on black and black on grey",
     runCharacterSheet}};

}  // namespace
