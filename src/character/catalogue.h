#pragma once
// The character catalogue: per selchara (0 none, 1 the boy, 2 the girl) the
// mesh as skinning and drawing consume it, the skeleton, the clips by role
// and the texture resource.
#include <cstdint>

#include "motion/clip.h"
#include "motion/math.h"
#include "motion/skeleton.h"

struct SkinInfluence {
  int32_t vertex;  // -1 ends a list
  Vec4 offset;     // in the bone's space, data units, w = 1
  Vec4 normal;     // in the bone's space, w = 0; not read
  float weight;
};
static_assert(sizeof(SkinInfluence) == 40);

struct SkinTableEntry {
  const SkinInfluence* influences;
  int32_t bone;
};

struct TexCoord {
  float u, v;
};

// One 16-byte entry of a strip list. A header is (count, -1, -1, -1), count
// 0 ending the list; a strip vertex is (0, vertex, uv, -1).
struct StripEntry {
  int32_t first;
  int32_t second;
  int32_t third;
  int32_t fourth;
};
static_assert(sizeof(StripEntry) == 16);
inline int32_t stripCount(const StripEntry& header) { return header.first; }
inline int32_t stripVertex(const StripEntry& entry) { return entry.second; }
inline int32_t stripUv(const StripEntry& entry) { return entry.third; }

// A character's clips by role; roles a character does not have are null.
struct CharacterClips {
  const MotionClip* walk;
  const MotionClip* run;
  const MotionClip* turnAround;   // boy
  const MotionClip* jump;         // boy
  const MotionClip* jumpLand;     // boy
  const MotionClip* jumpRecover;  // boy
  const MotionClip* walkSlowing;  // girl
  const MotionClip* stopWalk;     // girl
  const MotionClip* startRun;     // girl
  const MotionClip* stopRun;      // girl
  const MotionClip* turnAroundA;  // girl
  const MotionClip* turnAroundB;  // girl
  const MotionClip* stand;        // girl
  const MotionClip* idleA;        // girl
  const MotionClip* idleB;        // girl
};

struct CharacterEntry {
  int32_t vertexCount;
  const SkinTableEntry* skinTable;  // boneCount entries, in processing order
  int32_t boneCount;
  const TexCoord* uvs;
  const StripEntry* const* stripLists;
  int32_t stripListCount;
  float passThreshold;
  const BoneRecord* boneTable;
  const CharacterClips* clips;
  int32_t textureResource;
};

constexpr int CHARACTER_COUNT = 3;
constexpr int TEXTURE_RESOURCE_BOY = 134;
constexpr int TEXTURE_RESOURCE_GIRL = 131;

extern const CharacterEntry characterCatalogue[CHARACTER_COUNT];
