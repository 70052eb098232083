// clip-preview: looks at the motion clips. For every clip a filmstrip PNG
// (frames spread over the clip, seen from the side, on a ground line) and an
// animated GIF of the character playing it through the motion player; and a
// GIF of each character's behaviour running from a fixed seed.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/random.h"
#include "base/trace.h"
#include "character/behaviour.h"
#include "character/behaviour_table.h"
#include "character/catalogue.h"
#include "character/skinning.h"
#include "motion/player.h"
#include "motion/pose.h"
#include "platform/headless/command.h"
#include "platform/headless/image_io.h"
#include "platform/headless/offscreen.h"
#include "preview_options.h"
#include "runtime/scene_state.h"

namespace {

struct NamedClip {
  const char* name;
  const MotionClip* clip;
  bool turns;
  float speedFactor;
};

// Every clip the character has, played as its behaviour plays it.
std::vector<NamedClip> clipsOf(const CharacterClips& c, int character) {
  std::vector<NamedClip> out;
  for (int r = 0; r < ROLE_COUNT; ++r) {
    const ClipRole role = static_cast<ClipRole>(r);
    const MotionClip* clip = roleClip(c, role);
    if (!clip) continue;
    const StateStart* start = findRoleStart(stateStarts(character), role);
    out.push_back({CLIP_ROLE_FIELDS[r].name, clip, start && start->turnWord != 0,
                   start ? static_cast<float>(start->speedFactor) : 1.0f});
  }
  return out;
}

// The camera: engine space seen from the character's left side at heading
// zero, forward to the right, up the screen; orthographic, `scale` pixels
// per unit, the point (centreZ, 0) at (cx, groundY) of the viewport.
void sideView(int width, int height, float scale, float centreZ, float centreX, int groundY) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1000, 1000);
  glMatrixMode(GL_MODELVIEW);
  // GL gets engine x, -y, z. Screen x = z, screen y = -engine y, depth from x.
  const float m[16] = {0,
                       0,
                       scale,
                       0,
                       0,
                       scale,
                       0,
                       0,
                       scale,
                       0,
                       0,
                       0,
                       width * 0.5f - centreZ * scale,
                       static_cast<float>(height - groundY),
                       -centreX * scale,
                       1};
  glLoadMatrixf(m);
}

void drawGround(float fromZ, float toZ) {
  glDisable(GL_TEXTURE_2D);
  glColor3f(0.45f, 0.45f, 0.45f);
  glLineWidth(2);
  glBegin(GL_LINES);
  glVertex3f(0, 0, fromZ);
  glVertex3f(0, 0, toZ);
  glEnd();
}

// Thick lines between joints: enough to judge the motion while the mesh
// is not there.
void drawBones(const Mat4* m, const BoneRecord* table, int count, float grey) {
  glDisable(GL_TEXTURE_2D);
  glLineWidth(5);
  glBegin(GL_LINES);
  for (int b = 0; b < count; ++b) {
    const int p = table[b].parent;
    if (p < 0) continue;
    const bool far = (b >= 14 && b <= 19) || (b >= 26 && b <= 29);  // the left side, further away
    const float g = far ? grey * 0.6f + 0.2f : grey;
    glColor3f(g, g, g);
    glVertex3f(m[p].m[3][0], -m[p].m[3][1], m[p].m[3][2]);
    glVertex3f(m[b].m[3][0], -m[b].m[3][1], m[b].m[3][2]);
  }
  glEnd();
}

struct Preview {
  int character = CHARACTER_BOY;
  const CharacterEntry* entry = nullptr;
  std::vector<Vec4> vertices;
  std::vector<Mat4> matrices;
  bool mesh = false;
  void draw(float grey) {
    const int n = countBones(entry->boneTable);
    if (mesh) {
      skinVertices(vertices.data(), matrices.data(), *entry);
      drawCharacterMesh(vertices.data(), *entry, grey, 0);
    } else {
      drawBones(matrices.data(), entry->boneTable, n, grey);
    }
  }
};

Image grab(OffscreenGl& gl) {
  Image img;
  img.width = gl.width();
  img.height = gl.height();
  img.rgba = gl.readRgba();
  return img;
}

void clearTo(float v) {
  glClearColor(v, v, v, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Evaluates a whole frame of a clip in place (position at its root).
void posedFrame(Preview& pv, const MotionClip& clip, int frame) {
  const int n = countBones(pv.entry->boneTable);
  PoseEntry pose[MAX_BONES];
  sampleFrame(pose, clip, frame, n, pv.entry->boneTable);
  Vec4 position{0, 0, 0, 1};
  clipRootTranslation(position, clip, frame);
  resetMatrixStack();
  resetQuaternionStack();
  evaluateSkeleton(pv.matrices.data(), pv.entry->boneTable, pose, position);
}

bool filmstrip(OffscreenGl& gl, Preview& pv, const NamedClip& c, const std::string& path, std::string* why) {
  const int panels = 12, w = 160, h = gl.height();
  Image strip = makeImage(w * panels, h, 255, 255, 255);
  const float scale = h / (pv.character == CHARACTER_GIRL ? 2.2f : 1.7f);
  for (int i = 0; i < panels; ++i) {
    const int frame = (c.clip->frameCount - 1) * i / (panels - 1);
    posedFrame(pv, *c.clip, frame);
    clearTo(1.0f);
    const Mat4& root = pv.matrices[0];
    sideView(gl.width(), h, scale, root.m[3][2], root.m[3][0], h - 20);
    drawGround(root.m[3][2] - 1, root.m[3][2] + 1);
    pv.draw(0.1f);
    Image shot = grab(gl);
    Image panel = makeImage(w, h, 255, 255, 255);
    blit(panel, shot, -(gl.width() - w) / 2, 0);
    blit(strip, panel, i * w, 0);
  }
  return writePng(path, strip, why);
}

bool playGif(OffscreenGl& gl, Preview& pv, const NamedClip& c, const std::string& path, std::string* why) {
  GifWriter gif;
  if (!gif.open(path, gl.width(), gl.height(), 4, why)) return false;
  resetPlayer(motionPlayer);
  motionPlayer.boneTable = pv.entry->boneTable;
  const float speed = 0.5f * c.speedFactor;  // animation speed 50
  startClip(motionPlayer, c.clip, c.turns ? 0x8000 : 0, speed, 0);
  const int plays = c.clip->frameCount < 60 ? 3 : 1;
  int wraps = 0;
  const float scale = gl.height() / (pv.character == CHARACTER_GIRL ? 2.4f : 1.9f);
  for (int tick = 0; wraps < plays && tick < 5000; ++tick) {
    resetMatrixStack();
    resetQuaternionStack();
    wraps += tickPlayer(pv.matrices.data(), motionPlayer);
    if (tick % 2) continue;  // 50 ticks a second, 25 frames in the GIF
    clearTo(1.0f);
    const Mat4& root = pv.matrices[0];
    sideView(gl.width(), gl.height(), scale, root.m[3][2], root.m[3][0], gl.height() - 20);
    drawGround(root.m[3][2] - 3, root.m[3][2] + 3);
    pv.draw(0.1f);
    if (!gif.addFrame(grab(gl))) return false;
  }
  return gif.close();
}

// The character's behaviour from its start, at the default speed, with
// known draws.
void startBehaviour(const Preview& pv, uint32_t seed) {
  sceneState.settings.characterType = pv.character;
  sceneState.settings.animationSpeed = 50;
  seedRandom(seed);
  resetPlayer(motionPlayer);
  initCharacter(pv.character);
  resetBehaviour(behaviourState);
}

bool behaviourGif(OffscreenGl& gl, Preview& pv, int seconds, uint32_t seed, const std::string& path, std::string* why) {
  GifWriter gif;
  if (!gif.open(path, gl.width(), gl.height(), 8, why)) return false;
  startBehaviour(pv, seed);
  const int ticks = seconds * 50;
  const float scale = gl.height() / 3.0f;
  for (int tick = 0; tick < ticks; ++tick) {
    behaviourState.state =
        tickBehaviour(characterPosition, pv.matrices.data(), behaviourState.state, behaviourState.pendingState,
                      behaviourState.loopState, behaviourState.turnRate);
    if (tick % 4) continue;
    clearTo(1.0f);
    // Seen from the side of the world, following the character.
    sideView(gl.width(), gl.height(), scale, characterPosition.z, characterPosition.x, gl.height() - 20);
    drawGround(characterPosition.z - 5, characterPosition.z + 5);
    pv.draw(0.1f);
    if (!gif.addFrame(grab(gl))) return false;
  }
  return gif.close();
}

// The behaviour as a strip: one panel every `every` seconds, rows of 15, so
// that pops and stiff moments over a long run can be seen in one picture.
bool behaviourStrip(OffscreenGl& gl, Preview& pv, int seconds, uint32_t seed, int every, const std::string& path,
                    std::string* why) {
  startBehaviour(pv, seed);
  const int ticks = seconds * 50, step = every * 50, panels = ticks / step, perRow = 15;
  const int w = 128, h = gl.height(), rows = (panels + perRow - 1) / perRow;
  Image strip = makeImage(w * perRow, h * (rows > 0 ? rows : 1), 255, 255, 255);
  const float scale = h / (pv.character == CHARACTER_GIRL ? 2.2f : 1.7f);
  for (int tick = 0, panel = 0; tick < ticks && panel < panels; ++tick) {
    behaviourState.state =
        tickBehaviour(characterPosition, pv.matrices.data(), behaviourState.state, behaviourState.pendingState,
                      behaviourState.loopState, behaviourState.turnRate);
    if ((tick + 1) % step) continue;
    clearTo(1.0f);
    sideView(gl.width(), h, scale, characterPosition.z, characterPosition.x, h - 20);
    drawGround(characterPosition.z - 1, characterPosition.z + 1);
    pv.draw(0.1f);
    Image shot = grab(gl);
    Image cell = makeImage(w, h, 255, 255, 255);
    blit(cell, shot, -(gl.width() - w) / 2, 0);
    blit(strip, cell, (panel % perRow) * w, (panel / perRow) * h);
    ++panel;
  }
  return writePng(path, strip, why);
}

void usage(FILE* to) {
  std::fprintf(to,
               "usage: orvae-preview clip-preview [--out DIR] [--character boy|girl] [--clip NAME]\n"
               "         [--seconds N] [--seed S] [--bones] [--behaviour-strip EVERY_SECONDS]\n");
}

int runClipPreview(int argc, char** argv) {
  std::string out = "build/clip-preview";
  int only = CHARACTER_NONE;  // none: both
  std::string clipName;
  int seconds = 60;
  uint32_t seed = 1;
  bool forceBones = false;
  int stripEvery = 0;  // seconds between the panels of a behaviour strip; 0 for none
  const std::vector<CommandOption> options = {
      textOption("--out", &out, "needs a folder"),
      characterOption(&only),
      textOption("--clip", &clipName, "needs a clip name"),
      numberOption("--seconds", 0, 86400, &seconds, "needs 0 to 86400"),
      seedOption([&](uint32_t value) { seed = value; }),
      switchOption("--bones", &forceBones),
      numberOption("--behaviour-strip", 1, 86400, &stripEvery, "needs 1 to 86400"),
  };
  const int status = parseCommandOptions("clip-preview", argc, argv, options, usage);
  if (status != 0) return status < 0 ? 0 : status;
  OffscreenGl gl;
  std::string why;
  if (!gl.open(480, 320, &why)) {
    std::fprintf(stderr, "clip-preview: %s\n", why.c_str());
    return 1;
  }
  // Made directly, not through a shell, whatever the folder's name holds.
  std::error_code made;
  std::filesystem::create_directories(out, made);
  if (made) {
    std::fprintf(stderr, "clip-preview: %s: %s\n", out.c_str(), made.message().c_str());
    return 1;
  }
  setTraceSink(nullptr, nullptr);
  glEnable(GL_DEPTH_TEST);
  glViewport(0, 0, gl.width(), gl.height());
  for (int sel = CHARACTER_BOY; sel <= CHARACTER_GIRL; ++sel) {
    if (only && only != sel) continue;
    Preview pv;
    pv.character = sel;
    pv.entry = &characterCatalogue[sel];
    pv.vertices.resize(pv.entry->vertexCount > 0 ? pv.entry->vertexCount : 1);
    pv.matrices.resize(MAX_BONES);
    // The placeholder mesh is a handful of vertices: draw bones until the real one is in.
    pv.mesh = !forceBones && pv.entry->vertexCount > 200;
    const char* who = characterName(sel);
    for (const NamedClip& c : clipsOf(*pv.entry->clips, sel)) {
      if (!clipName.empty() && clipName != c.name) continue;
      const std::string stem = out + "/" + who + "-" + c.name;
      if (!filmstrip(gl, pv, c, stem + ".png", &why) || !playGif(gl, pv, c, stem + ".gif", &why)) {
        std::fprintf(stderr, "clip-preview: %s\n", why.c_str());
        return 1;
      }
      std::printf("%s.png %s.gif\n", stem.c_str(), stem.c_str());
    }
    if (seconds > 0 && stripEvery > 0) {
      const std::string path = out + "/" + who + "-behaviour-strip.png";
      if (!behaviourStrip(gl, pv, seconds, seed, stripEvery, path, &why)) {
        std::fprintf(stderr, "clip-preview: %s\n", why.c_str());
        return 1;
      }
      std::printf("%s\n", path.c_str());
    }
    if (clipName.empty() && seconds > 0) {
      const std::string path = out + "/" + who + "-behaviour.gif";
      if (!behaviourGif(gl, pv, seconds, seed, path, &why)) {
        std::fprintf(stderr, "clip-preview: %s\n", why.c_str());
        return 1;
      }
      std::printf("%s\n", path.c_str());
    }
  }
  resetTraceSink();
  return 0;
}

const CommandRegistrar reg{
    {"clip-preview", "filmstrips and GIFs of every motion clip and of the behaviour", runClipPreview}};

}  // namespace
