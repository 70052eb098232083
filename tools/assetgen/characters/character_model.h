#pragma once
// The raw character as the generator builds it, before it is written in the
// runtime formats, with a validate() per part that names the rule broken.
#include <string>
#include <vector>

#include "base/validation.h"
#include "character/catalogue.h"
#include "characters/mesh.h"
#include "skeleton/skeleton.h"

constexpr int MAX_INFLUENCES = 4;
constexpr double MIN_WEIGHT = 0.05;
constexpr float PASS_THRESHOLD = 0.5f;

// Bones that may share a vertex: a bone and its parent or grandparent; the
// hair bones hanging from the head among themselves and with it; the front
// and back cloth chains at neighbouring levels. Never two limbs, never
// the body with the cloth.
bool bonesMayShare(int a, int b);

struct RawInfluence {
  int bone = -1;
  double weight = 0;
};

struct RawSkin {
  std::vector<std::vector<RawInfluence>> vertices;  // per vertex

  // Every vertex has 1 to 4 influences of distinct bones in range, each at
  // least 0.05, summing to 1 within 1e-5, all pairs allowed to share; every
  // bone moves some vertex.
  bool validate(ValidationMessage* why) const;
};

struct RawStrip {
  std::vector<int> vertices;
  std::vector<int> uvs;  // one per strip vertex
};

// GL's triangles of a strip, in GL's winding: even triangles as listed, odd
// ones with their first two vertices swapped.
std::vector<Triangle> stripTriangles(const RawStrip& strip);

struct RawStrips {
  std::vector<RawStrip> strips;

  // Each strip has at least 3 vertices, indices in range, no degenerate
  // triangle and all its texture coordinates on one side of the threshold;
  // together the strips give back exactly the given triangles (the first
  // opaqueTriangles of them from strips at u <= threshold, the rest from
  // strips above it) and use every vertex.
  bool validate(const std::vector<Triangle>& triangles, int opaqueTriangles, int vertexCount,
                const std::vector<TexCoord>& uvs, float threshold, ValidationMessage* why) const;
};

// The character texture: RGBA, white in every texel, opaque wherever the
// body's texture coordinates (u <= 0.5) could sample it.
struct RawTexture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;

  bool validate(ValidationMessage* why) const;
  // The first column whose texels lie wholly above u = 0.5 and that bilinear
  // filtering at u <= 0.5 never reaches.
  int firstCardColumn() const { return width / 2 + 2; }
};

// Indexed texture resource: 16-byte file header, 48-byte picture header,
// one palette index per pixel, a 256-colour palette of red, green, blue,
// alpha. The palette holds white at every alpha, so index = alpha.
std::vector<unsigned char> encodeIndexedTexture(const RawTexture& texture);
// Format rules (palette size 1024, image type 5, header 48, pixel data
// width x height, sizes agree) and the texture rules above.
bool validateIndexedTexture(const unsigned char* data, size_t size, ValidationMessage* why);
// Decodes a resource that validateIndexedTexture accepts.
RawTexture decodeIndexedTexture(const unsigned char* data, size_t size);

struct RawCharacter {
  Character who = Character::BOY;
  RawSkeleton skeleton;
  RawMesh closed;                   // body and cloth surfaces: vertices 0.., triangles 0..
  std::vector<V3> positions;        // every vertex: the closed surfaces', then the cards'
  std::vector<V3> normals;          // unit, data axes
  std::vector<Triangle> triangles;  // the closed surfaces', then the cards'
  RawSkin skin;
  std::vector<TexCoord> uvs;
  RawStrips strips;
  RawTexture texture;
  int cardCount = 0;
  double simplifyError = 0;  // relative
  int droppedTriangles = 0;  // small pieces left out of the polygonised surfaces

  // Every part's rules, and the skeleton's and the bone table's.
  bool validate(ValidationMessage* why) const;
};

RawCharacter buildCharacter(Character who);
// The side of the character's square texture, in texels.
int characterTextureSize(Character who);

// The runtime skin table's own rules: each bone listed once, each list
// ended by the end record (vertex -1, offset (0,0,0,1), normal 0, weight
// -1) after at least one influence, vertices in range, offsets with w = 1,
// unit normals with w = 0.
bool validateSkinTable(const SkinTableEntry* table, int boneCount, int vertexCount, ValidationMessage* why);

// The runtime forms read back, so that tests and the generator can check
// what was written.
RawSkin skinFromTable(const SkinTableEntry* table, int boneCount, int vertexCount);
RawStrips stripsFromList(const StripEntry* list);

// Bind-pose vertex positions rebuilt from the skin offsets the way the
// runtime does, through bind-pose bone frames, data axes and units.
std::vector<V3> bindPositions(const RawSkeleton& skeleton, const SkinTableEntry* table, int boneCount, int vertexCount);
