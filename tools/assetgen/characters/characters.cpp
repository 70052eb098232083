// Stage "characters": the boy and the girl, built, checked, measured and
// written as the catalogue's data.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "assetgen.h"
#include "characters/character_model.h"
#include "common/emit.h"

namespace {

std::string f(float x) { return floatLiteral(x); }

// Fields are written by position, so their order here must stay that of BoneRecord's declaration.
std::string boneTableSource(const std::string& name, const RawSkeleton& s) {
  std::string out = "const BoneRecord " + name + "[] = {\n";
  for (const BoneRecord& r : buildBoneTable(s)) {
    out += "  {" + std::to_string(r.id) + ", " + std::to_string(r.node) + ", {" + f(r.offset.x) + ", " + f(r.offset.y) +
           ", " + f(r.offset.z) + ", " + f(r.offset.w) + "}, {" + f(r.bindRotation.x) + ", " + f(r.bindRotation.y) +
           ", " + f(r.bindRotation.z) + ", " + f(r.bindRotation.w) + "}, " + std::to_string(r.firstChild) + ", " +
           std::to_string(r.nextSibling) + ", " + std::to_string(r.parent) + "},\n";
  }
  return out + "};\n";
}

// The character in its runtime form, held in memory so that it can be
// checked before it is written.
struct RuntimeCharacter {
  std::vector<std::vector<SkinInfluence>> lists;  // per bone, end record included
  // Each entry points into the matching buffer in lists, so a list must not grow once the table is
  // filled, and a copy of this struct would still point into the lists of the one it was copied
  // from.
  std::vector<SkinTableEntry> table;
  std::vector<StripEntry> strips;
  std::vector<unsigned char> texture;
  // Counted before the end records are added, so it leaves them out.
  int influences = 0;
};

// Turns the per-vertex skin inside out into one list per bone: a vertex with three influences
// lands in three lists. Vertices are walked in ascending order, so each list stays sorted by
// vertex. It indexes bones and skin unchecked and so needs a character that has passed validate().
RuntimeCharacter toRuntime(const RawCharacter& c) {
  RuntimeCharacter r;
  r.lists.resize(BONE_COUNT);
  for (size_t v = 0; v < c.positions.size(); ++v)
    for (const RawInfluence& in : c.skin.vertices[v]) {
      const RawBone& b = c.skeleton.bones[in.bone];
      // The vertex relative to the joint, turned back by the bind frame, which for a unit rotation
      // is what the conjugate does. With an unturned frame, joint (0, 10, 0) and vertex (2, 13, 0)
      // give the offset (2, 3, 0).
      const V3 o = rotate(conj(b.bindFrame), c.positions[v] - b.joint);
      const V3 n = normalized(rotate(conj(b.bindFrame), c.normals[v]));
      // With w = 1 a bone's translation moves the offset; with w = 0 it leaves the normal alone.
      // The skin table's rules demand both values.
      r.lists[in.bone].push_back({static_cast<int32_t>(v),
                                  {static_cast<float>(o.x), static_cast<float>(o.y), static_cast<float>(o.z), 1.0f},
                                  {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z), 0.0f},
                                  static_cast<float>(in.weight)});
      ++r.influences;
    }
  for (int b = 0; b < BONE_COUNT; ++b) {
    // The end record must go in before data() is taken below, since push_back may move the buffer.
    r.lists[b].push_back({-1, {0, 0, 0, 1}, {0, 0, 0, 0}, -1.0f});
    r.table.push_back({r.lists[b].data(), b});
  }
  for (const RawStrip& s : c.strips.strips) {
    // A strip is a header record holding its vertex count, then one record per vertex with 0
    // first, the position index second and the texture coordinate index third. A strip of 4
    // vertices takes 5 records.
    r.strips.push_back({static_cast<int32_t>(s.vertices.size()), -1, -1, -1});
    for (size_t i = 0; i < s.vertices.size(); ++i) r.strips.push_back({0, s.vertices[i], s.uvs[i], -1});
  }
  // A zero where the next strip's count would stand ends the list. stripsFromList is given no
  // length, so this record is what marks the end.
  r.strips.push_back({0, -1, -1, -1});
  r.texture = encodeIndexedTexture(c.texture);
  return r;
}

// What was built must read back as what was meant.
bool checkRuntime(const RawCharacter& c, const RuntimeCharacter& r, double* worstOffset, ValidationMessage* why) {
  const int n = static_cast<int>(c.positions.size());
  // The table's own rules come first: the reads below get no list lengths and depend on the end
  // records being in place.
  if (!validateSkinTable(r.table.data(), BONE_COUNT, n, why)) return false;
  // The weights have been narrowed from double to float by now, so their sums and minimum are
  // tested again on the values that will be written.
  if (!skinFromTable(r.table.data(), BONE_COUNT, n).validate(why)) return false;
  const RawStrips back = stripsFromList(r.strips.data());
  // The closed surfaces' triangles come first, so their count is the split between strips at or
  // below the threshold and the cards' strips above it.
  if (!back.validate(c.triangles, static_cast<int>(c.closed.triangles.size()), n, c.uvs, PASS_THRESHOLD, why))
    return false;
  if (!validateIndexedTexture(r.texture.data(), r.texture.size(), why)) return false;
  const std::vector<V3> bind = bindPositions(c.skeleton, r.table.data(), BONE_COUNT, n);
  *worstOffset = 0;
  // The largest distance over all vertices, so one badly placed vertex is enough to fail the
  // character.
  for (int v = 0; v < n; ++v) *worstOffset = std::max(*worstOffset, length(bind[v] - c.positions[v]));
  if (*worstOffset > 0.01)
    return fail(why, "skin: the bind pose rebuilt from the skin is %.4f data units off the mesh", *worstOffset);
  return true;
}

// The per-bone arrays come out before the table because its rows refer to them by name.
std::string characterSource(const std::string& who, const RawCharacter& c, const RuntimeCharacter& r) {
  std::string out = boneTableSource(who + "BoneTable", c.skeleton);
  char buf[256];
  for (int b = 0; b < BONE_COUNT; ++b) {
    out += "static const SkinInfluence " + who + "Skin" + std::to_string(b) + "[] = {\n";
    for (const SkinInfluence& s : r.lists[b]) {
      std::snprintf(buf, sizeof buf, "  {%d, {", s.vertex);
      out += buf;
      out += f(s.offset.x) + ", " + f(s.offset.y) + ", " + f(s.offset.z) + ", " + f(s.offset.w) + "}, {" +
             f(s.normal.x) + ", " + f(s.normal.y) + ", " + f(s.normal.z) + ", " + f(s.normal.w) + "}, " + f(s.weight) +
             "},\n";
    }
    out += "};\n";
  }
  out += "const SkinTableEntry " + who + "SkinTable[" + std::to_string(BONE_COUNT) + "] = {\n";
  // A pointer in memory means nothing in source text, so the array's name is rebuilt from the bone
  // number.
  for (const SkinTableEntry& e : r.table)
    out += "  {" + who + "Skin" + std::to_string(e.bone) + ", " + std::to_string(e.bone) + "},\n";
  out += "};\n";
  out += "const TexCoord " + who + "Uvs[] = {\n";
  for (const TexCoord& t : c.uvs) out += "  {" + f(t.u) + ", " + f(t.v) + "},\n";
  out += "};\n";
  out += "static const StripEntry " + who + "Strips[] = {\n";
  for (const StripEntry& e : r.strips)
    out += "  {" + std::to_string(e.first) + ", " + std::to_string(e.second) + ", " + std::to_string(e.third) + ", " +
           std::to_string(e.fourth) + "},\n";
  out += "};\n";
  out += "const StripEntry* const " + who + "StripLists[] = {" + who + "Strips};\n";
  return out;
}

void report(const std::string& who, const RawCharacter& c, const RuntimeCharacter& r, double worstOffset,
            double seconds) {
  int stripVertices = 0, blended = 0;
  for (const RawStrip& s : c.strips.strips) {
    stripVertices += static_cast<int>(s.vertices.size());
    // The first texture coordinate speaks for the whole strip, since validation has required all
    // of them to lie on one side of the threshold.
    blended += c.uvs[s.uvs[0]].u > PASS_THRESHOLD;
  }
  int single = 0, most = 0;
  for (const auto& in : c.skin.vertices) {
    single += in.size() == 1;
    most = std::max(most, static_cast<int>(in.size()));
  }
  double top = -1e9;
  for (const V3& p : c.positions) top = std::max(top, p.y);
  // Heights are measured from the hips, with the ground at -hipHeight, so the full height is top +
  // hips. A top of 70 over hips at 90 prints as 1.600 after the factor 0.01.
  const double hips = c.skeleton.hipHeight;
  const int triangles = static_cast<int>(c.triangles.size()),
            closedTriangles = static_cast<int>(c.closed.triangles.size());
  std::printf(
      "characters: %s: %zu vertices (%zu on the closed surfaces, %zu on %d cards), %d influences "
      "(%d vertices with one, at most %d), %d bones\n",
      who.c_str(), c.positions.size(), c.closed.positions.size(), c.positions.size() - c.closed.positions.size(),
      c.cardCount, r.influences, single, most, BONE_COUNT);
  // The zero for unused vertices is fixed text: strips that miss a vertex have already failed
  // validation.
  std::printf(
      "characters: %s: %zu strips (%zu opaque, %d blended), %d strip vertices, %d triangles (%d closed, %d cards), "
      "%.3f indices per triangle, 0 unused vertices\n",
      who.c_str(), c.strips.strips.size(), c.strips.strips.size() - blended, blended, stripVertices, triangles,
      closedTriangles, triangles - closedTriangles, static_cast<double>(stripVertices) / triangles);
  std::printf(
      "characters: %s: bind-pose height %.3f, hips %.3f above the ground; texture %dx%d (%zu bytes); "
      "simplification error %.4f; %d stray triangles dropped; skin round trip within %.5f data units; built in %.2f "
      "s\n",
      who.c_str(), (top + hips) * 0.01, hips * 0.01, c.texture.width, c.texture.height, r.texture.size(),
      c.simplifyError, c.droppedTriangles, worstOffset, seconds);
}

}  // namespace

// The character textures go to files of their own: the embedded table for the
// hosts that carry their resources in the program's data, and one binary file
// each for a Windows resource script, so no build carries them twice.
bool generateCharacters(const std::string& outDir) {
  std::string h = "#pragma once\n#include \"character/catalogue.h\"\n";
  std::string cpp = "#include \"character_data.h\"\n";
  std::string th = "#pragma once\n#include \"data/embedded_resource.h\"\n";
  std::string tcpp = "#include \"texture_data.h\"\n";
  std::string resources;
  std::error_code ec;
  std::filesystem::create_directories(outDir + "/win", ec);
  // The error code is tested rather than the return value, which is also false when the directory
  // already exists.
  if (ec) {
    std::fprintf(stderr, "assetgen characters: cannot create %s/win: %s\n", outDir.c_str(), ec.message().c_str());
    return false;
  }
  for (Character who : {Character::BOY, Character::GIRL}) {
    const std::string name = who == Character::BOY ? "boy" : "girl";
    const auto start = std::chrono::steady_clock::now();
    const RawCharacter c = buildCharacter(who);
    ValidationMessage why;
    // Must pass before toRuntime, which uses the bone and vertex indices without checking them.
    if (!c.validate(&why)) {
      std::fprintf(stderr, "assetgen characters: %s: %s\n", name.c_str(), why.text);
      return false;
    }
    const RuntimeCharacter r = toRuntime(c);
    double worst = 0;
    if (!checkRuntime(c, r, &worst, &why)) {
      std::fprintf(stderr, "assetgen characters: %s (as written): %s\n", name.c_str(), why.text);
      return false;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report(name, c, r, worst, seconds);
    h += "constexpr int32_t " + name + "VertexCount = " + std::to_string(c.positions.size()) + ";\n";
    h += "constexpr int32_t " + name + "BoneCount = " + std::to_string(BONE_COUNT) + ";\n";
    h += "constexpr int32_t " + name + "UvCount = " + std::to_string(c.uvs.size()) + ";\n";
    h += "constexpr int32_t " + name + "StripListCount = 1;\n";
    h += "constexpr int32_t " + name + "TextureSize = " + std::to_string(c.texture.width) + ";\n";
    // A const at namespace scope is private to its source file unless declared extern. The
    // generated source includes this header, so these declarations are what make its tables
    // visible to the linker.
    h += "extern const BoneRecord " + name + "BoneTable[];\nextern const SkinTableEntry " + name +
         "SkinTable[];\nextern const TexCoord " + name + "Uvs[];\nextern const StripEntry* const " + name +
         "StripLists[];\n";
    cpp += characterSource(name, c, r);
    // The same id goes into the embedded table's row and the binary file's name, so both forms of
    // a texture carry one number.
    const int id = who == Character::BOY ? TEXTURE_RESOURCE_BOY : TEXTURE_RESOURCE_GIRL;
    tcpp += "static const unsigned char " + name + "Texture[] = " + byteArrayBody(r.texture.data(), r.texture.size()) +
            ";\n";
    // Rows are gathered apart because the table has to follow both texture arrays in the source.
    resources +=
        "  {\"Texture\", " + std::to_string(id) + ", " + name + "Texture, " + std::to_string(r.texture.size()) + "},\n";
    if (!writeBinaryFile(outDir + "/win/texture" + std::to_string(id) + ".bin", r.texture)) return false;
  }
  th += "extern const EmbeddedResource characterTextureResources[];\nextern const int characterTextureResourceCount;\n";
  tcpp += "const EmbeddedResource characterTextureResources[] = {\n" + resources + "};\n";
  // Has to equal the number of characters in the loop above, which adds one row each.
  tcpp += "const int characterTextureResourceCount = 2;\n";
  // The first write that fails stops the ones after it.
  return writeTextFile(outDir + "/character_data.h", h) && writeTextFile(outDir + "/character_data.cpp", cpp) &&
         writeTextFile(outDir + "/texture_data.h", th) && writeTextFile(outDir + "/texture_data.cpp", tcpp);
}
