// Placeholder stage: the real bone tables and a one-tetrahedron mesh, until
// the character meshes are written.
#include <cstdio>
#include <string>

#include "assetgen.h"
#include "common/emit.h"
#include "skeleton/skeleton.h"

static std::string boneTableSource(const char* name, const RawSkeleton& s) {
  std::string out = std::string("const BoneRecord ") + name + "[] = {\n";
  for (const BoneRecord& r : buildBoneTable(s)) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "  {%d, %d, {%s, %s, %s, %s}, {%s, %s, %s, %s}, %d, %d, %d},\n", r.id, r.node,
                  floatLiteral(r.offset.x).c_str(), floatLiteral(r.offset.y).c_str(), floatLiteral(r.offset.z).c_str(),
                  floatLiteral(r.offset.w).c_str(), floatLiteral(r.bindRotation.x).c_str(),
                  floatLiteral(r.bindRotation.y).c_str(), floatLiteral(r.bindRotation.z).c_str(),
                  floatLiteral(r.bindRotation.w).c_str(), r.firstChild, r.nextSibling, r.parent);
    out += buf;
  }
  return out + "};\n";
}

bool generateCharacters(const std::string& outDir) {
  const RawSkeleton boy = makeSkeleton(Character::BOY), girl = makeSkeleton(Character::GIRL);
  ValidationMessage why;
  if (!boy.validate(&why) || !girl.validate(&why)) {
    std::fprintf(stderr, "assetgen characters: %s\n", why.text);
    return false;
  }
  std::string h = "#pragma once\n#include \"character/catalogue.h\"\n#include \"data/embedded_resource.h\"\n";
  for (const char* who : {"boy", "girl"}) {
    h += std::string("constexpr int32_t ") + who + "VertexCount = 4;\nconstexpr int32_t " + who +
         "BoneCount = 43;\nconstexpr int32_t " + who + "UvCount = 1;\nconstexpr int32_t " + who +
         "StripListCount = 1;\nextern const BoneRecord " + who + "BoneTable[];\nextern const SkinTableEntry " + who +
         "SkinTable[];\nextern const TexCoord " + who + "Uvs[];\nextern const StripEntry* const " + who +
         "StripLists[];\n";
  }
  h += "extern const EmbeddedResource characterTextureResources[];\nextern const int characterTextureResourceCount;\n";
  std::string c = "#include \"character_data.h\"\n";
  c += boneTableSource("boyBoneTable", boy) + boneTableSource("girlBoneTable", girl);
  c += "static const SkinInfluence tetra[] = {{0,{0,0,10,1},{0,0,1,0},1},{1,{10,0,0,1},{1,0,0,0},1},"
       "{2,{0,10,0,1},{0,1,0,0},1},{3,{0,0,0,1},{0,0,-1,0},1},{-1,{0,0,0,1},{0,0,0,0},-1}};\n"
       "static const SkinInfluence none[] = {{-1,{0,0,0,1},{0,0,0,0},-1}};\n";
  for (const char* who : {"boy", "girl"}) {
    c += std::string("const SkinTableEntry ") + who + "SkinTable[43] = {{tetra, 0}";
    for (int b = 1; b < 43; ++b) c += ", {none, " + std::to_string(b) + "}";
    c += "};\n";
    c += std::string("const TexCoord ") + who + "Uvs[] = {{0.25f, 0.25f}};\n";
    c += std::string("static const StripEntry ") + who +
         "Strip[] = {{6,-1,-1,-1},{0,0,0,-1},{0,1,0,-1},{0,2,0,-1},{0,3,0,-1},{0,0,0,-1},{0,1,0,-1},{0,-1,-1,-1}};\n";
    c += std::string("const StripEntry* const ") + who + "StripLists[] = {" + who + "Strip};\n";
  }
  c += "const EmbeddedResource characterTextureResources[] = {{\"Texture\", 0, nullptr, 0}};\n"
       "const int characterTextureResourceCount = 0;\n";
  std::printf("characters: placeholder mesh\n");
  return writeTextFile(outDir + "/character_data.h", h) && writeTextFile(outDir + "/character_data.cpp", c);
}
