#include "characters/character_model.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Built on the first call and kept. The parents come from the boy's skeleton whichever character
// is being checked, so both characters must have the same bone hierarchy.
const RawSkeleton& treeOfBones() {
  static const RawSkeleton s = makeSkeleton(Character::BOY);
  return s;
}

// An index out of range gives -1, and bonesMayShare takes a negative parent to mean that there is
// nothing further up to climb to.
int parentOf(int b) { return b >= 0 && b < BONE_COUNT ? treeOfBones().bones[b].parent : -1; }
// These tests rest on the order of the bone enum: the hair bones must stay together from
// HAIR_BACK_1 to FRINGE, and no bone that isn't cloth may be added after CLOTH_ROOT.
bool isHair(int b) { return b >= HAIR_BACK_1 && b <= FRINGE; }
bool isCloth(int b) { return b >= CLOTH_ROOT; }
// Depth down the front or back chain, 1 to 4, so that bones of the two chains can be compared.
// Bones in neither chain, CLOTH_ROOT among them, give 0.
int clothLevel(int b) {
  if (b >= CLOTH_FRONT_1 && b <= CLOTH_FRONT_4) return b - CLOTH_FRONT_1 + 1;
  if (b >= CLOTH_BACK_1 && b <= CLOTH_BACK_4) return b - CLOTH_BACK_1 + 1;
  return 0;
}

// Low byte first, into bytes that must already exist: 256 is stored as 00 01. Bits above the
// sixteenth are dropped.
void put16(std::vector<unsigned char>& v, size_t at, unsigned x) {
  v[at] = x & 0xff;
  v[at + 1] = (x >> 8) & 0xff;
}
void put32(std::vector<unsigned char>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (x >> (8 * i)) & 0xff;
}
unsigned get16(const unsigned char* d, size_t at) { return d[at] | (d[at + 1] << 8); }
uint32_t get32(const unsigned char* d, size_t at) {
  // The top byte is made unsigned before the shift, because 128 or more shifted by 24 does not fit
  // in an int.
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// A stored texture is the file header, the picture header, one byte per pixel and the palette, in
// that order: 16 + 48 + 4096 + 1024 = 5184 bytes at 64 x 64.
constexpr size_t FILE_HEADER = 16;
constexpr unsigned PICTURE_HEADER = 48;
constexpr uint32_t PALETTE_BYTES = 1024;
constexpr int IMAGE_INDEXED_8 = 5;

// Rotated so that the smallest index comes first; the winding is kept.
Triangle canonical(Triangle t) {
  // (7, 2, 5) becomes (2, 5, 7), while the reversed (7, 5, 2) becomes (2, 7, 5), so a triangle
  // that faces the other way doesn't compare equal.
  const int m = t[0] < t[1] ? (t[0] < t[2] ? 0 : 2) : (t[1] < t[2] ? 1 : 2);
  return {t[m], t[(m + 1) % 3], t[(m + 2) % 3]};
}

}  // namespace

// Says whether two different bones may move the same vertex; the order of the arguments makes no
// difference. buildCharacter applies it when it picks the influences and RawSkin::validate when it
// checks them, so a change here alters the generated skin as well as the check.
bool bonesMayShare(int a, int b) {
  if (a == b || a < 0 || b < 0 || a >= BONE_COUNT || b >= BONE_COUNT) return false;
  // This comes before the test for parents, so a cloth bone never shares with a body bone, even if
  // one is the other's parent.
  if (isCloth(a) != isCloth(b)) return false;
  if (parentOf(a) == b || parentOf(b) == a) return true;
  if (parentOf(a) >= 0 && parentOf(parentOf(a)) == b) return true;
  if (parentOf(b) >= 0 && parentOf(parentOf(b)) == a) return true;
  // Hair bones may mix with each other and with the head however far apart they are in the tree.
  if ((isHair(a) || a == HEAD) && (isHair(b) || b == HEAD)) return true;
  const int la = clothLevel(a), lb = clothLevel(b);
  // Front level 2 may share with back level 3. Without the tests for more than 0, two unrelated
  // body bones, both at level 0, would pass as neighbours.
  return la > 0 && lb > 0 && std::abs(la - lb) <= 1;
}

bool RawSkin::validate(ValidationMessage* why) const {
  if (vertices.empty()) return fail(why, "skin: no vertices");
  std::vector<bool> used(BONE_COUNT, false);
  for (size_t v = 0; v < vertices.size(); ++v) {
    const auto& in = vertices[v];
    if (in.empty()) return fail(why, "skin: vertex %zu has no influence", v);
    if (in.size() > MAX_INFLUENCES)
      return fail(why, "skin: vertex %zu has %zu influences, at most %d", v, in.size(), MAX_INFLUENCES);
    double sum = 0;
    for (size_t i = 0; i < in.size(); ++i) {
      if (in[i].bone < 0 || in[i].bone >= BONE_COUNT)
        return fail(why, "skin: vertex %zu names bone %d of %d", v, in[i].bone, BONE_COUNT);
      // The slack lets through a weight at the floor that became slightly smaller when it was
      // rounded to float.
      if (in[i].weight < MIN_WEIGHT - 1e-6)
        return fail(why, "skin: vertex %zu weight %g of bone %d is below %g", v, in[i].weight, in[i].bone, MIN_WEIGHT);
      sum += in[i].weight;
      used[in[i].bone] = true;
      // Comparing each influence with those before it covers every pair once. The test for equal
      // bones comes first to give its own message, as bonesMayShare refuses equal bones too.
      for (size_t j = 0; j < i; ++j) {
        if (in[j].bone == in[i].bone) return fail(why, "skin: vertex %zu names bone %d twice", v, in[i].bone);
        if (!bonesMayShare(in[i].bone, in[j].bone))
          return fail(why, "skin: vertex %zu mixes bones %d and %d, which do not meet at a joint", v, in[j].bone,
                      in[i].bone);
      }
    }
    if (std::fabs(sum - 1.0) > 1e-5) return fail(why, "skin: vertex %zu weights sum to %.7f, not 1", v, sum);
  }
  // A bone without vertices would get an empty list, which validateSkinTable rejects.
  for (int b = 0; b < BONE_COUNT; ++b)
    if (!used[b]) return fail(why, "skin: bone %d moves no vertex (its list would be empty)", b);
  return true;
}

// Each vertex after the second adds a triangle. Every other one has its first two corners swapped
// so that all face the same way: vertices 0 1 2 3 give (0, 1, 2) and (2, 1, 3).
std::vector<Triangle> stripTriangles(const RawStrip& strip) {
  std::vector<Triangle> out;
  const auto& v = strip.vertices;
  // Written as k + 2 < size because size - 2 would wrap round to a huge number for a strip of
  // fewer than two vertices.
  for (size_t k = 0; k + 2 < v.size(); ++k) {
    if (k % 2 == 0)
      out.push_back({v[k], v[k + 1], v[k + 2]});
    else
      out.push_back({v[k + 1], v[k], v[k + 2]});
  }
  return out;
}

// Proves that the strips draw exactly the mesh's triangles, each as often as it occurs, with the
// right winding and in the right pass. The first opaqueTriangles triangles must be the body's and
// the rest the cards'.
bool RawStrips::validate(const std::vector<Triangle>& triangles, int opaqueTriangles, int vertexCount,
                         const std::vector<TexCoord>& uvs, float threshold, ValidationMessage* why) const {
  if (strips.empty()) return fail(why, "strips: none");
  // Triangles still to be found, per pass: [0] opaque, [1] blended.
  std::map<Triangle, int> wanted[2];
  for (size_t t = 0; t < triangles.size(); ++t)
    ++wanted[t < static_cast<size_t>(opaqueTriangles) ? 0 : 1][canonical(triangles[t])];
  std::vector<bool> used(vertexCount, false);
  for (size_t s = 0; s < strips.size(); ++s) {
    const RawStrip& st = strips[s];
    if (st.vertices.size() < 3)
      return fail(why, "strips: strip %zu has %zu vertices, at least 3", s, st.vertices.size());
    if (st.uvs.size() != st.vertices.size())
      return fail(why, "strips: strip %zu has a texture coordinate count unlike its vertex count", s);
    // These range checks must come before the pass test below, which uses the strip's numbers as
    // indices into uvs.
    for (size_t i = 0; i < st.vertices.size(); ++i) {
      if (st.vertices[i] < 0 || st.vertices[i] >= vertexCount)
        return fail(why, "strips: strip %zu names vertex %d of %d", s, st.vertices[i], vertexCount);
      if (st.uvs[i] < 0 || st.uvs[i] >= static_cast<int>(uvs.size()))
        return fail(why, "strips: strip %zu names texture coordinate %d of %zu", s, st.uvs[i], uvs.size());
      used[st.vertices[i]] = true;
    }
    // The first coordinate decides the pass for the whole strip, and the loop after it holds the
    // others to the same side.
    const bool blended = uvs[st.uvs[0]].u > threshold;
    for (int uv : st.uvs)
      if ((uvs[uv].u > threshold) != blended)
        return fail(why, "strips: strip %zu has texture coordinates on both sides of the pass threshold %g", s,
                    threshold);
    for (const Triangle& t : stripTriangles(st)) {
      // A repeated vertex is refused, so strips can't be joined into one by doubling vertices.
      if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
        return fail(why, "strips: strip %zu has a degenerate triangle (%d %d %d)", s, t[0], t[1], t[2]);
      // Only the strip's own pass is searched, so a body triangle drawn with card coordinates
      // counts as not found.
      auto it = wanted[blended].find(canonical(t));
      if (it == wanted[blended].end() || it->second == 0)
        return fail(why,
                    "strips: strip %zu draws triangle (%d %d %d), which is not a %s triangle of the mesh left to draw",
                    s, t[0], t[1], t[2], blended ? "card" : "body");
      // Each match uses up one copy, so a triangle drawn twice fails unless the mesh holds it
      // twice.
      --it->second;
    }
  }
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& [t, n] : wanted[pass])
      if (n > 0) return fail(why, "strips: triangle (%d %d %d) is drawn by no strip", t[0], t[1], t[2]);
  for (int v = 0; v < vertexCount; ++v)
    if (!used[v]) return fail(why, "strips: vertex %d is used by no strip", v);
  return true;
}

bool RawTexture::validate(ValidationMessage* why) const {
  // A power of two has a single bit set: 64 & 63 is 0, but 96 & 95 is 64.
  auto pow2 = [](int n) { return n >= 8 && (n & (n - 1)) == 0; };
  if (!pow2(width) || !pow2(height))
    return fail(why, "texture: %d x %d is not a power of two of 8 or more", width, height);
  if (rgba.size() != static_cast<size_t>(width) * height * 4)
    return fail(why, "texture: %zu bytes for %d x %d", rgba.size(), width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      // The opaque pass draws with whatever coordinate is current, so no
      // texel may carry another colour, transparent ones included.
      if (p[0] != 255 || p[1] != 255 || p[2] != 255) return fail(why, "texture: texel (%d, %d) is not white", x, y);
      if (x < firstCardColumn() && p[3] != 255)
        return fail(why, "texture: texel (%d, %d) at u <= 0.5 has alpha %d, not opaque", x, y, p[3]);
    }
  return true;
}

// Stores only the alpha. Palette entry n is white with alpha n, so a pixel's index is its alpha,
// and 200 reads back as (255, 255, 255, 200). The colour is not kept, which loses nothing as long
// as the texture has passed validate, where every texel must be white.
std::vector<unsigned char> encodeIndexedTexture(const RawTexture& t) {
  const uint32_t pixels = static_cast<uint32_t>(t.width * t.height);
  // The vector starts out full of zeros, so header bytes not set below stay 0.
  std::vector<unsigned char> out(FILE_HEADER + PICTURE_HEADER + pixels + PALETTE_BYTES, 0);
  out[0] = 'O';
  out[1] = 'T';
  out[2] = 'X';
  out[3] = '8';
  out[4] = 1;        // version
  put16(out, 6, 1);  // one picture
  // The picture size leaves out the 16 bytes of the file header: 5168 of the 5184 bytes at 64 x
  // 64.
  put32(out, 16, PICTURE_HEADER + pixels + PALETTE_BYTES);
  put32(out, 20, PALETTE_BYTES);
  put32(out, 24, pixels);
  put16(out, 28, PICTURE_HEADER);
  put16(out, 30, 256);
  out[32] = 0;  // picture format
  out[33] = 1;  // mipmap levels
  out[34] = 3;  // 32-bit palette colours
  out[35] = IMAGE_INDEXED_8;
  put16(out, 36, static_cast<unsigned>(t.width));
  put16(out, 38, static_cast<unsigned>(t.height));
  const size_t first = FILE_HEADER + PICTURE_HEADER;
  for (uint32_t i = 0; i < pixels; ++i) out[first + i] = t.rgba[i * 4 + 3];
  const size_t palette = first + pixels;
  for (int n = 0; n < 256; ++n) {
    out[palette + 4 * n] = 255;
    out[palette + 4 * n + 1] = 255;
    out[palette + 4 * n + 2] = 255;
    out[palette + 4 * n + 3] = static_cast<unsigned char>(n);
  }
  return out;
}

bool validateIndexedTexture(const unsigned char* data, size_t size, ValidationMessage* why) {
  // The header fields read below reach up to byte 39, so the length is tested before any of them
  // is touched.
  if (!data || size < FILE_HEADER + PICTURE_HEADER)
    return fail(why, "texture resource: %zu bytes, shorter than its headers", size);
  const uint32_t picture = get32(data, 16), palette = get32(data, 20), pixels = get32(data, 24);
  const unsigned header = get16(data, 28);
  const int type = data[35], width = static_cast<int>(get16(data, 36)), height = static_cast<int>(get16(data, 38));
  if (palette != PALETTE_BYTES)
    return fail(why, "texture resource: palette of %u bytes, not %u", palette, PALETTE_BYTES);
  if (type != IMAGE_INDEXED_8)
    return fail(why, "texture resource: image type %d, not %d (8-bit indexed)", type, IMAGE_INDEXED_8);
  if (header != PICTURE_HEADER)
    return fail(why, "texture resource: picture header of %u bytes, not %u", header, PICTURE_HEADER);
  if (width <= 0 || height <= 0) return fail(why, "texture resource: size %d x %d", width, height);
  if (pixels != static_cast<uint32_t>(width * height))
    return fail(why, "texture resource: %u bytes of pixels for %d x %d", pixels, width, height);
  if (picture != PICTURE_HEADER + pixels + PALETTE_BYTES)
    return fail(why, "texture resource: picture size %u disagrees with its parts", picture);
  if (size != FILE_HEADER + picture)
    return fail(why, "texture resource: %zu bytes, its headers say %zu", size, FILE_HEADER + picture);
  return decodeIndexedTexture(data, size).validate(why);
}

// Takes its sizes from the headers alone, so the data should have gone through the checks of
// validateIndexedTexture first.
RawTexture decodeIndexedTexture(const unsigned char* data, size_t size) {
  RawTexture t;
  (void)size;
  t.width = static_cast<int>(get16(data, 36));
  t.height = static_cast<int>(get16(data, 38));
  const uint32_t pixels = get32(data, 24);
  const unsigned char* first = data + FILE_HEADER + get16(data, 28);
  const unsigned char* palette = first + pixels;
  t.rgba.resize(static_cast<size_t>(pixels) * 4);
  // An index is at most 255, so the last palette byte it can reach is 255 * 4 + 3 = 1023, within
  // the 1024 of the palette.
  for (uint32_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 4; ++c) t.rgba[i * 4 + c] = palette[first[i] * 4 + c];
  return t;
}

// The table has boneCount entries, each with a list of records that ends at vertex -1. The length
// of a list isn't stored, so a missing end record can't be told from data.
bool validateSkinTable(const SkinTableEntry* table, int boneCount, int vertexCount, ValidationMessage* why) {
  if (!table) return fail(why, "skin table: missing");
  std::vector<bool> listed(boneCount, false);
  for (int i = 0; i < boneCount; ++i) {
    const int b = table[i].bone;
    if (b < 0 || b >= boneCount) return fail(why, "skin table: entry %d names bone %d of %d", i, b, boneCount);
    // With boneCount entries, all in range and none repeated, every bone is listed exactly once.
    if (listed[b]) return fail(why, "skin table: bone %d is listed twice", b);
    listed[b] = true;
    const SkinInfluence* r = table[i].influences;
    if (!r) return fail(why, "skin table: bone %d has no list", b);
    if (r->vertex < 0) return fail(why, "skin table: bone %d's list is empty (its first record is the end record)", b);
    // Only -1 ends the list here; any other negative vertex enters the loop and is refused as out
    // of range.
    for (; r->vertex != -1; ++r) {
      if (r->vertex < 0 || r->vertex >= vertexCount)
        return fail(why, "skin table: bone %d moves vertex %d of %d", b, r->vertex, vertexCount);
      if (r->offset.w != 1.0f)
        return fail(why, "skin table: bone %d vertex %d offset has w %g, not 1", b, r->vertex, r->offset.w);
      const double nl = std::sqrt(double(r->normal.x) * r->normal.x + double(r->normal.y) * r->normal.y +
                                  double(r->normal.z) * r->normal.z);
      if (r->normal.w != 0.0f || std::fabs(nl - 1) > 1e-4)
        return fail(why, "skin table: bone %d vertex %d normal is not a unit direction", b, r->vertex);
    }
    const SkinInfluence& end = *r;
    if (end.offset.x != 0 || end.offset.y != 0 || end.offset.z != 0 || end.offset.w != 1 || end.normal.x != 0 ||
        end.normal.y != 0 || end.normal.z != 0 || end.normal.w != 0 || end.weight != -1.0f)
      return fail(why, "skin table: bone %d's end record is not (-1, (0,0,0,1), 0, -1)", b);
  }
  return true;
}

// Turns the lists per bone into influences per vertex, in table order. A null list is passed over
// and a vertex number too large is dropped; a vertex that no list names stays empty, which
// RawSkin::validate reports.
RawSkin skinFromTable(const SkinTableEntry* table, int boneCount, int vertexCount) {
  RawSkin s;
  s.vertices.resize(vertexCount);
  for (int i = 0; i < boneCount; ++i)
    for (const SkinInfluence* r = table[i].influences; r && r->vertex >= 0; ++r)
      if (r->vertex < vertexCount) s.vertices[r->vertex].push_back({table[i].bone, r->weight});
  return s;
}

// The list holds a count, then that many vertex entries, then the next count; a count of 0 or less
// ends it. The inner loop leaves e on the next count, so a wrong count would make vertex entries
// be read as counts.
RawStrips stripsFromList(const StripEntry* list) {
  RawStrips s;
  for (const StripEntry* e = list; stripCount(*e) > 0;) {
    RawStrip st;
    const int n = stripCount(*e++);
    for (int i = 0; i < n; ++i, ++e) {
      st.vertices.push_back(stripVertex(*e));
      st.uvs.push_back(stripUv(*e));
    }
    s.strips.push_back(std::move(st));
  }
  return s;
}

std::vector<V3> bindPositions(const RawSkeleton& sk, const SkinTableEntry* table, int boneCount, int vertexCount) {
  std::vector<V3> out(vertexCount);
  for (int i = 0; i < boneCount; ++i) {
    const RawBone& bone = sk.bones[table[i].bone];
    for (const SkinInfluence* r = table[i].influences; r->vertex >= 0; ++r) {
      const V3 local{r->offset.x, r->offset.y, r->offset.z};
      if (r->vertex < vertexCount) out[r->vertex] += (rotate(bone.bindFrame, local) + bone.joint) * r->weight;
    }
  }
  return out;
}

bool RawCharacter::validate(ValidationMessage* why) const {
  if (!skeleton.validate(why)) return false;
  const std::vector<BoneRecord> table = buildBoneTable(skeleton);
  if (!validateBoneTable(table.data(), why)) return false;
  if (!closed.validate(why)) return false;
  const size_t n = positions.size();
  if (normals.size() != n || skin.vertices.size() != n)
    return fail(why, "character: %zu positions, %zu normals, %zu skinned vertices", n, normals.size(),
                skin.vertices.size());
  if (closed.positions.size() > n || closed.triangles.size() > triangles.size())
    return fail(why, "character: the closed surfaces are larger than the whole mesh");
  for (size_t t = 0; t < closed.triangles.size(); ++t)
    if (triangles[t] != closed.triangles[t]) return fail(why, "character: triangle %zu is not the closed surface's", t);
  for (size_t v = 0; v < n; ++v)
    if (std::fabs(length(normals[v]) - 1) > 1e-6)
      return fail(why, "character: vertex %zu normal is not of unit length", v);
  for (size_t i = 0; i < uvs.size(); ++i)
    if (!(uvs[i].u >= 0 && uvs[i].u <= 1 && uvs[i].v >= 0 && uvs[i].v <= 1))
      return fail(why, "character: texture coordinate %zu (%g, %g) lies outside the texture", i, uvs[i].u, uvs[i].v);
  if (!skin.validate(why)) return false;
  if (!strips.validate(triangles, static_cast<int>(closed.triangles.size()), static_cast<int>(n), uvs, PASS_THRESHOLD,
                       why))
    return false;
  const int size = characterTextureSize(who);
  if (texture.width != size || texture.height != size)
    return fail(why, "character: texture is %d x %d, want %d x %d", texture.width, texture.height, size, size);
  if (!texture.validate(why)) return false;
  // Cards sample the texture: their coordinates must stay clear of the
  // opaque columns and of the wrap-around at u = 1.
  const double lo = (texture.firstCardColumn() + 0.5) / texture.width, hi = 1.0 - 1.0 / texture.width;
  for (const RawStrip& st : strips.strips)
    for (int uv : st.uvs)
      if (uvs[uv].u > PASS_THRESHOLD && (uvs[uv].u < lo - 1e-6 || uvs[uv].u > hi + 1e-6))
        return fail(why, "character: card texture coordinate %d has u %g outside [%g, %g]", uv, uvs[uv].u, lo, hi);
  return true;
}
