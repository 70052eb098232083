// picture-sheet: a contact sheet of the embedded pictures: each background
// with a black and a white silhouette of each character standing on it, then
// the overlay picture, the dialog logo and the icon.
#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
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
#include "picture_data.h"
#include "platform/headless/command.h"
#include "platform/headless/image_io.h"
#include "platform/headless/offscreen.h"
#include "platform/headless/options.h"
#include "platform/posix/bmp_reader.h"
#include "platform/posix/resources.h"
#include "runtime/scene_state.h"
#include "scenery/textures.h"

namespace {

constexpr int TILE = 384;  // one background on the sheet
constexpr int FIGURE_W = 80, FIGURE_H = 168;
constexpr int SUPERSAMPLE = 3;

bool decodeBitmap(int id, RgbBitmap* out, std::string* why) {
  for (int i = 0; i < pictureResourceCount; ++i)
    if (pictureResources[i].id == id) return readBmp(pictureResources[i].data, pictureResources[i].size, out, why);
  *why = "bitmap " + std::to_string(id) + " is not embedded";
  return false;
}

Image toImage(const RgbBitmap& d) {
  Image img;
  img.width = d.width;
  img.height = d.height;
  img.rgba = opaqueRgba(d);
  return img;
}

// Bind pose skinned by the runtime's own skinning. False when the row has
// no mesh.
bool bindPoseVertices(const CharacterEntry& c, std::vector<Vec4>* out) {
  if (!c.boneTable || !c.skinTable || c.vertexCount <= 0) return false;
  const int bones = countBones(c.boneTable);
  if (bones <= 0 || bones > MAX_BONES) return false;
  for (int e = 0; e < c.boneCount; ++e) {
    const SkinTableEntry& entry = c.skinTable[e];
    if (entry.bone < 0 || entry.bone >= bones || !entry.influences) return false;
    for (const SkinInfluence* s = entry.influences; s->vertex >= 0; ++s)
      if (s->vertex >= c.vertexCount) return false;
  }
  std::vector<PoseEntry> pose(bones);
  for (int b = 0; b < bones; ++b) {
    pose[b].aux = 0;
    pose[b].rotation = c.boneTable[b].parent < 0 ? rootFlip : Quat{0, 0, 0, 1};
  }
  std::vector<Mat4> world(bones);
  resetMatrixStack();
  resetQuaternionStack();
  evaluateSkeleton(world.data(), c.boneTable, pose.data(), Vec4{0, 0, 0, 1});
  out->assign(c.vertexCount, Vec4{0, 0, 0, 1});
  skinVertices(out->data(), world.data(), c);
  return true;
}

// The character's texture as the saver builds it: white, its alpha shaping
// the blended cards (hair, hems). 0 when the resource is missing.
unsigned coverageTexture(const CharacterEntry& c) {
  installPosixPlatformServices();
  sceneState.settings.characterType = static_cast<int32_t>(&c - characterCatalogue);
  uint32_t name = 0;
  loadCharacterTexture(&name);
  return name;
}

// The character's coverage, fitted into FIGURE_W x FIGURE_H with its feet on
// the bottom edge; 0..255 per pixel.
// Standing height of a character's bind pose; 0 without a mesh.
float standingHeight(const CharacterEntry& c) {
  std::vector<Vec4> v;
  if (!bindPoseVertices(c, &v) || v.empty()) return 0;
  float y0 = 1e30f, y1 = -1e30f;
  for (const Vec4& p : v) {
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return y1 - y0;
}

// Both characters are drawn at one scale, the tallest filling the figure, so
// their heights compare as they do on screen.
bool renderSilhouette(OffscreenGl& gl, const CharacterEntry& c, float tallest, std::vector<unsigned char>* mask,
                      std::string* why) {
  std::vector<Vec4> v;
  if (!bindPoseVertices(c, &v)) {
    *why = "the catalogue row has no mesh";
    return false;
  }
  // The skinned bind pose already stands upright in OpenGL's axes.
  float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f;
  for (const Vec4& p : v) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
  }
  const float scale = std::min((FIGURE_H - 4) / std::max(tallest, 1e-6f), (FIGURE_W - 4) / std::max(x1 - x0, 1e-6f));
  const float cx = 0.5f * (x0 + x1);
  const int W = FIGURE_W * SUPERSAMPLE, H = FIGURE_H * SUPERSAMPLE;
  glViewport(0, 0, W, H);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, FIGURE_W, 0, FIGURE_H, -1000, 1000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(FIGURE_W * 0.5f, 1.0f, 0);
  glScalef(scale, scale, scale);
  glTranslatef(-cx, -y0, 0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  const unsigned texture = coverageTexture(c);
  drawCharacterMesh(v.data(), c, 1.0f, texture);
  glDisable(GL_TEXTURE_2D);
  if (texture) glDeleteTextures(1, &texture);
  glFinish();
  const std::vector<unsigned char> rgba = gl.readRgba();
  // readRgba covers the whole framebuffer; the figure is its top-left W x H
  // once flipped, since the viewport sits at the bottom left.
  const int fbW = gl.width(), fbH = gl.height();
  mask->assign(static_cast<size_t>(FIGURE_W) * FIGURE_H, 0);
  for (int y = 0; y < FIGURE_H; ++y)
    for (int x = 0; x < FIGURE_W; ++x) {
      int sum = 0;
      for (int sy = 0; sy < SUPERSAMPLE; ++sy)
        for (int sx = 0; sx < SUPERSAMPLE; ++sx) {
          const int row = fbH - H + y * SUPERSAMPLE + sy;
          sum += rgba[(static_cast<size_t>(row) * fbW + x * SUPERSAMPLE + sx) * 4];
        }
      (*mask)[static_cast<size_t>(y) * FIGURE_W + x] = static_cast<unsigned char>(sum / (SUPERSAMPLE * SUPERSAMPLE));
    }
  if (glGetError() != GL_NO_ERROR) {
    *why = "GL error while drawing the silhouette";
    return false;
  }
  return true;
}

void stamp(Image& dst, const std::vector<unsigned char>& mask, int x0, int y0, unsigned char grey) {
  for (int y = 0; y < FIGURE_H; ++y)
    for (int x = 0; x < FIGURE_W; ++x) {
      const int X = x0 + x, Y = y0 + y;
      if (X < 0 || Y < 0 || X >= dst.width || Y >= dst.height) continue;
      const int a = mask[static_cast<size_t>(y) * FIGURE_W + x];
      unsigned char* p = &dst.rgba[(static_cast<size_t>(Y) * dst.width + X) * 4];
      for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>((p[k] * (255 - a) + grey * a) / 255);
    }
}

Image enlarged(const Image& src, int factor) {
  Image out = makeImage(src.width * factor, src.height * factor, 0, 0, 0);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      std::memcpy(&out.rgba[(static_cast<size_t>(y) * out.width + x) * 4],
                  &src.rgba[(static_cast<size_t>(y / factor) * src.width + x / factor) * 4], 4);
  return out;
}

// The icon is not embedded; the generator leaves it as orvae.png in the
// build tree's generated folder, found from where this program lives.
std::string findIconPng() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = 0;
  std::string dir = exe;
  for (int up = 0; up < 4; ++up) {
    const size_t slash = dir.rfind('/');
    if (slash == std::string::npos) break;
    dir.resize(slash);
    const std::string candidate = dir + "/generated/orvae.png";
    if (access(candidate.c_str(), R_OK) == 0) return candidate;
  }
  return "";
}

void usage(FILE* to) { std::fprintf(to, "usage: orvae-preview picture-sheet --out FILE.png [--icon orvae.png]\n"); }

int runPictureSheet(int argc, char** argv) {
  std::string outPath, iconPath;
  const std::vector<CommandOption> options = {
      textOption("--out", &outPath, "needs a file name"),
      textOption("--icon", &iconPath, "needs a file name"),
  };
  const int status = parseCommandOptions("picture-sheet", argc, argv, options, usage);
  if (status != 0) return status < 0 ? 0 : status;
  if (outPath.empty()) {
    usage(stderr);
    return 2;
  }
  if (iconPath.empty()) iconPath = findIconPng();
  std::string why;
  OffscreenGl gl;
  if (!gl.open(FIGURE_W * SUPERSAMPLE, FIGURE_H * SUPERSAMPLE, &why)) {
    std::fprintf(stderr, "picture-sheet: %s\n", why.c_str());
    return 1;
  }
  std::vector<std::vector<unsigned char>> figures;  // boy, girl
  float tallest = 0;
  for (int who = 1; who < CHARACTER_COUNT; ++who) tallest = std::max(tallest, standingHeight(characterCatalogue[who]));
  for (int who = 1; who < CHARACTER_COUNT; ++who) {
    std::vector<unsigned char> mask;
    if (!renderSilhouette(gl, characterCatalogue[who], tallest, &mask, &why)) {
      std::fprintf(stderr, "picture-sheet: character %d: %s (shown without it)\n", who, why.c_str());
      mask.assign(static_cast<size_t>(FIGURE_W) * FIGURE_H, 0);
    }
    figures.push_back(std::move(mask));
  }
  gl.close();

  const int gap = 8;
  Image sheet = makeImage(2 * TILE + 3 * gap, 2 * TILE + 280 + 4 * gap, 40, 40, 46);
  for (int i = 0; i < 4; ++i) {
    RgbBitmap bg, scaled;
    if (!decodeBitmap(120 + i, &bg, &why) || !scaleBitmap(bg, TILE, TILE, &scaled)) {
      std::fprintf(stderr, "picture-sheet: background %d: %s\n", 120 + i, why.c_str());
      return 1;
    }
    Image tile = toImage(scaled);
    // Feet at 86 % of the height, inside the band the character walks in.
    const int feet = static_cast<int>(TILE * 0.86f);
    const int slots[4] = {TILE / 8, TILE * 3 / 8, TILE * 5 / 8, TILE * 7 / 8};
    for (int k = 0; k < 4; ++k) stamp(tile, figures[k % 2], slots[k] - FIGURE_W / 2, feet - FIGURE_H, k < 2 ? 0 : 255);
    blit(sheet, tile, gap + (i % 2) * (TILE + gap), gap + (i / 2) * (TILE + gap));
  }
  const int row = gap + 2 * (TILE + gap);
  int x = gap;
  RgbBitmap overlay, logo;
  if (!decodeBitmap(129, &overlay, &why) || !decodeBitmap(110, &logo, &why)) {
    std::fprintf(stderr, "picture-sheet: %s\n", why.c_str());
    return 1;
  }
  blit(sheet, toImage(overlay), x, row);
  x += 256 + gap;
  blit(sheet, enlarged(toImage(logo), 2), x, row);
  x += 240 + gap;
  Image icon;
  if (readPng(iconPath, &icon, &why)) {
    Image back = makeImage(icon.width * 4, icon.height * 4, 200, 200, 205);
    const Image big = enlarged(icon, 4);
    for (size_t p = 0; p < back.rgba.size(); p += 4) {
      const int a = big.rgba[p + 3];
      for (int k = 0; k < 3; ++k)
        back.rgba[p + k] = static_cast<unsigned char>((back.rgba[p + k] * (255 - a) + big.rgba[p + k] * a) / 255);
    }
    blit(sheet, back, x, row);
    blit(sheet, icon, x, row + back.height + gap);
  } else {
    std::fprintf(stderr, "picture-sheet: icon left out: %s\n", why.c_str());
  }
  if (!writePng(outPath, sheet, &why)) {
    std::fprintf(stderr, "picture-sheet: %s\n", why.c_str());
    return 1;
  }
  std::printf("picture-sheet: wrote %s (%d x %d)\n", outPath.c_str(), sheet.width, sheet.height);
  return 0;
}

}  // namespace

static const CommandRegistrar reg{{"picture-sheet",
                                   "contact sheet of the backgrounds with silhouettes, the overlay, logo and icon",
                                   runPictureSheet}};
