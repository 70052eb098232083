// clip-frames: chosen frames of one clip, each exactly as the runtime poses,
// skins and draws it, large and side by side, so that the skin can be
// judged where the motion works the joints hardest.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "character/catalogue.h"
#include "character/skinning.h"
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

constexpr int CELL_H = 400, SUPERSAMPLE = 3, MARGIN = 24;

const MotionClip* clipNamed(const CharacterClips& c, const std::string& name) {
  for (const ClipRoleField& f : CLIP_ROLE_FIELDS)
    if (name == f.name) return c.*f.field;
  return nullptr;
}

// Where the camera stands, as a direction in GL space (engine x, -y, z):
// the character walks towards +z at heading zero.
bool viewDirection(const std::string& name, double* dx, double* dz) {
  const struct {
    const char* name;
    double x, z;
  } views[] = {{"side", 1, 0}, {"front", 0, 1}, {"three-quarter", M_SQRT1_2, M_SQRT1_2}, {"back", 0, -1}};
  for (const auto& v : views)
    if (name == v.name) {
      *dx = v.x;
      *dz = v.z;
      return true;
    }
  return false;
}

std::vector<std::string> splitCommas(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= s.size()) {
    const size_t comma = s.find(',', at);
    out.push_back(s.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

// One frame as the player shows it at heading zero, at the clip's own root
// position.
void poseFrame(const CharacterEntry& entry, const MotionClip& clip, int frame, std::vector<Vec4>& vertices) {
  const int n = countBones(entry.boneTable);
  PoseEntry pose[MAX_BONES];
  sampleFrame(pose, clip, frame, n, entry.boneTable);
  const Quat none{0, 0, 0, 1};
  applyHeading(pose, none, n, entry.boneTable);
  Vec4 position{0, 0, 0, 1};
  clipRootTranslation(position, clip, frame);
  std::vector<Mat4> matrices(MAX_BONES);
  resetMatrixStack();
  resetQuaternionStack();
  evaluateSkeleton(matrices.data(), entry.boneTable, pose, position);
  vertices.assign(entry.vertexCount, Vec4{0, 0, 0, 1});
  skinVertices(vertices.data(), matrices.data(), entry);
}

// The body's triangles from the opaque strips, in GL's winding.
std::vector<int> opaqueTriangles(const CharacterEntry& entry) {
  std::vector<int> out;
  for (int g = 0; g < entry.stripListCount; ++g)
    for (const StripEntry* e = entry.stripLists[g]; stripCount(*e) > 0;) {
      const int n = stripCount(*e++);
      if (entry.uvs[stripUv(e[0])].u <= entry.passThreshold)
        for (int k = 0; k + 2 < n; ++k) {
          const int a = stripVertex(e[k]), b = stripVertex(e[k + 1]), c = stripVertex(e[k + 2]);
          if (k % 2)
            out.insert(out.end(), {b, a, c});
          else
            out.insert(out.end(), {a, b, c});
        }
      e += n;
    }
  return out;
}

// Lit grey body, so that creases and folds inside the outline show; the
// cards as the runtime blends them.
void drawShaded(const std::vector<Vec4>& vertices, const std::vector<int>& triangles, const CharacterEntry& entry,
                unsigned texture) {
  auto gl = [&](int v) {
    const Vec4& p = vertices[v];
    return std::array<double, 3>{p.x, -p.y, p.z};
  };
  std::vector<std::array<double, 3>> normal(vertices.size(), {0, 0, 0});
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const auto a = gl(triangles[t]), b = gl(triangles[t + 1]), c = gl(triangles[t + 2]);
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) normal[triangles[t + k]][i] += n[i];
  }
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  const float ambient[4] = {0.25f, 0.25f, 0.25f, 1}, diffuse[4] = {0.75f, 0.75f, 0.75f, 1};
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glBegin(GL_TRIANGLES);
  for (int v : triangles) {
    const auto p = gl(v);
    glNormal3d(normal[v][0], normal[v][1], normal[v][2]);
    glVertex3d(p[0], p[1], p[2]);
  }
  glEnd();
  glDisable(GL_LIGHTING);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_TEXTURE_2D);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  StripArrays strips;
  if (buildStripArrays(&strips, entry, std::malloc)) {
    fillStripPositions(&strips, vertices.data());
    drawBlendedPass(strips, 0.35f);
    releaseStripArrays(&strips);
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void usage(FILE* to) {
  std::fprintf(to,
               "usage: clip-frames --character boy|girl --clip NAME --frames A,B,C --out FILE.png\n"
               "         [--view side|front|three-quarter|back[,...]] [--shaded]\n");
}

int runClipFrames(int argc, char** argv) {
  int character = CHARACTER_NONE;
  std::string clipName, frameList, out, viewList = "side";
  bool shaded = false;
  const std::vector<CommandOption> options = {
      characterOption(&character),
      textOption("--clip", &clipName, "needs a clip name"),
      textOption("--frames", &frameList, "needs frame numbers, A,B,C"),
      textOption("--out", &out, "needs a file name"),
      textOption("--view", &viewList, "needs side, front, three-quarter or back (or several, A,B)"),
      switchOption("--shaded", &shaded),
  };
  const int status = parseCommandOptions("clip-frames", argc, argv, options, usage);
  if (status != 0) return status < 0 ? 0 : status;
  if (!character || clipName.empty() || frameList.empty() || out.empty()) {
    usage(stderr);
    return 2;
  }
  const std::string who = characterName(character);
  const CharacterEntry& entry = characterCatalogue[character];
  const MotionClip* clip = clipNamed(*entry.clips, clipName);
  if (!clip) {
    std::fprintf(stderr, "clip-frames: %s has no clip \"%s\"\n", who.c_str(), clipName.c_str());
    return 2;
  }
  std::vector<int> frames;
  for (const std::string& f : splitCommas(frameList)) {
    long long n = 0;
    if (!parseNumber(f.c_str(), 0, clip->frameCount - 1, &n)) {
      std::fprintf(stderr, "clip-frames: frame \"%s\" is not one of 0..%d\n", f.c_str(), clip->frameCount - 1);
      return 2;
    }
    frames.push_back(static_cast<int>(n));
  }
  struct View {
    double dx, dz;
  };
  std::vector<View> views;
  for (const std::string& v : splitCommas(viewList)) {
    View view{};
    if (!viewDirection(v, &view.dx, &view.dz)) {
      std::fprintf(stderr, "clip-frames: view \"%s\" is not side, front, three-quarter or back\n", v.c_str());
      return 2;
    }
    views.push_back(view);
  }

  std::vector<std::vector<Vec4>> posed(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) poseFrame(entry, *clip, frames[i], posed[i]);

  // One scale for every cell, so that sizes compare; each cell is centred
  // on its own frame across and shares the height range of all of them.
  double low = 1e9, high = -1e9;
  for (const auto& vs : posed)
    for (const Vec4& p : vs)
      low = std::min(low, -static_cast<double>(p.y)), high = std::max(high, -static_cast<double>(p.y));
  const double scale = (CELL_H - 2 * MARGIN) / (high - low);  // pixels per unit
  std::vector<std::vector<double>> centre(views.size(), std::vector<double>(frames.size()));
  std::vector<int> cellW(views.size(), 0);
  for (size_t r = 0; r < views.size(); ++r) {
    // Screen right of a camera at (dx, 0, dz) looking at the origin.
    const double rx = views[r].dz, rz = -views[r].dx;
    double widest = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      double lo = 1e9, hi = -1e9;
      for (const Vec4& p : posed[i]) {
        const double s = p.x * rx + p.z * rz;
        lo = std::min(lo, s), hi = std::max(hi, s);
      }
      centre[r][i] = 0.5 * (lo + hi);
      widest = std::max(widest, hi - lo);
    }
    cellW[r] = static_cast<int>(std::ceil(widest * scale)) + 2 * MARGIN;
  }
  const int widestCell = *std::max_element(cellW.begin(), cellW.end());
  int sheetW = 0;
  for (int w : cellW) sheetW = std::max(sheetW, w * static_cast<int>(frames.size()));

  OffscreenGl gl;
  std::string why;
  if (!gl.open(widestCell * SUPERSAMPLE, CELL_H * SUPERSAMPLE, &why)) {
    std::fprintf(stderr, "clip-frames: %s\n", why.c_str());
    return 1;
  }
  installPosixPlatformServices();
  sceneState.settings.characterType = character;
  uint32_t texture = 0;
  loadCharacterTexture(&texture);
  const std::vector<int> triangles = shaded ? opaqueTriangles(entry) : std::vector<int>{};

  Image sheet = makeImage(sheetW, CELL_H * static_cast<int>(views.size()), 205, 205, 205);
  for (size_t r = 0; r < views.size(); ++r)
    for (size_t i = 0; i < frames.size(); ++i) {
      const int w = cellW[r];
      const double halfW = 0.5 * w / scale, bottom = low - MARGIN / scale, top = high + MARGIN / scale;
      beginSheetCell(w * SUPERSAMPLE, CELL_H * SUPERSAMPLE, 0.8f, [&] { glOrtho(-halfW, halfW, bottom, top, 1, 100); });
      const View& v = views[r];
      const double rx = v.dz, rz = -v.dx, c = centre[r][i];
      // Eye 50 units out along the view direction, level, looking at the
      // frame's centre line.
      gluLookAt(c * rx + 50 * v.dx, 0, c * rz + 50 * v.dz, c * rx, 0, c * rz, 0, 1, 0);
      const float light[4] = {static_cast<float>(v.dx + 0.4 * rx), 0.6f, static_cast<float>(v.dz + 0.4 * rz), 0};
      glLightfv(GL_LIGHT0, GL_POSITION, light);
      if (shaded)
        drawShaded(posed[i], triangles, entry, texture);
      else
        drawCharacterMesh(posed[i].data(), entry, 0.0f, texture);
      // The surface may be wider than this cell: keep its left part.
      const Image cell = grabOpaque(gl, w * SUPERSAMPLE, CELL_H * SUPERSAMPLE);
      blit(sheet, shrink(cell, SUPERSAMPLE), static_cast<int>(i) * w, static_cast<int>(r) * CELL_H);
    }
  if (!writePng(out, sheet, &why)) {
    std::fprintf(stderr, "clip-frames: %s\n", why.c_str());
    return 1;
  }
  std::printf("clip-frames: %s %s (%d frames), frames %s, %zu view(s), %.0f px per unit, written to %s\n", who.c_str(),
              clipName.c_str(), clip->frameCount, frameList.c_str(), views.size(), scale, out.c_str());
  return 0;
}

const CommandRegistrar reg{
    {"clip-frames", "render chosen frames of one clip large, side by side, to judge the skinning", runClipFrames}};

}  // namespace
