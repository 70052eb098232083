#pragma once
// The character catalogue: per CharacterType (none, the boy, the girl) the
// mesh as skinning and drawing consume it, the skeleton, the clips by role
// and the texture resource.
#include <cstdint>

#include "motion/clip.h"
#include "motion/math.h"
#include "motion/skeleton.h"
#include "runtime/saver_settings.h"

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

// The roles a clip can play, one list for the runtime and the asset
// generator. CharacterClips has one field per role, in this order, and the
// generator writes its records in it.
enum ClipRole : int32_t {
  ROLE_WALK,
  ROLE_RUN,
  // the boy's own
  ROLE_TURN_AROUND,
  ROLE_JUMP,
  ROLE_JUMP_LAND,
  ROLE_JUMP_RECOVER,
  // the girl's own
  ROLE_WALK_SLOWING,
  ROLE_STOP_WALK,
  ROLE_START_RUN,
  ROLE_STOP_RUN,
  ROLE_TURN_AROUND_A,
  ROLE_TURN_AROUND_B,
  ROLE_STAND,
  ROLE_IDLE_A,
  ROLE_IDLE_B,
  ROLE_COUNT
};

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
static_assert(sizeof(CharacterClips) == ROLE_COUNT * sizeof(const MotionClip*),  // NOLINT(bugprone-sizeof-expression)
              "one field per role");

// Each role's field and its name, in role order.
struct ClipRoleField {
  const MotionClip* CharacterClips::*field;
  const char* name;
};
inline constexpr ClipRoleField CLIP_ROLE_FIELDS[ROLE_COUNT] = {
    {&CharacterClips::walk, "walk"},
    {&CharacterClips::run, "run"},
    {&CharacterClips::turnAround, "turnAround"},
    {&CharacterClips::jump, "jump"},
    {&CharacterClips::jumpLand, "jumpLand"},
    {&CharacterClips::jumpRecover, "jumpRecover"},
    {&CharacterClips::walkSlowing, "walkSlowing"},
    {&CharacterClips::stopWalk, "stopWalk"},
    {&CharacterClips::startRun, "startRun"},
    {&CharacterClips::stopRun, "stopRun"},
    {&CharacterClips::turnAroundA, "turnAroundA"},
    {&CharacterClips::turnAroundB, "turnAroundB"},
    {&CharacterClips::stand, "stand"},
    {&CharacterClips::idleA, "idleA"},
    {&CharacterClips::idleB, "idleB"},
};

inline const MotionClip* roleClip(const CharacterClips& clips, ClipRole role) {
  return clips.*CLIP_ROLE_FIELDS[role].field;
}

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

constexpr int CHARACTER_COUNT = CHARACTER_GIRL + 1;
constexpr int TEXTURE_RESOURCE_BOY = 134;
constexpr int TEXTURE_RESOURCE_GIRL = 131;

extern const CharacterEntry characterCatalogue[CHARACTER_COUNT];
