#pragma once
// Bone tables and skeleton evaluation through the matrix and quaternion
// stacks.
#include <cstdint>

#include "base/validation.h"
#include "motion/clip.h"
#include "motion/math.h"

constexpr int MAX_BONES = 128;
constexpr int STACK_DEPTH = 64;

struct BoneRecord {
  int32_t id;         // -1 marks the terminating record
  int32_t node;       // not read
  Vec4 offset;        // from the parent, in the parent's frame, data units, w = 1
  Quat bindRotation;  // not read by the runtime
  int32_t firstChild;
  int32_t nextSibling;
  int32_t parent;  // -1 for a top-level bone
};
static_assert(sizeof(BoneRecord) == 52);

// A bone table is an array of BoneRecord ended by a record with id -1.
int countBones(const BoneRecord* table);

// Tree consistent, every bone reached once from bone 0, parents agree,
// at most 128 bones and 63 levels.
bool validateBoneTable(const BoneRecord* table, ValidationMessage* why);

void resetMatrixStack();
void pushMatrix();
void popMatrix();
void resetQuaternionStack();
void pushQuaternion();
void popQuaternion();
// Depth of the quaternion stack, for tests.
int quaternionStackDepth();
// Back to the program-start state (depth -1, not initialised), for tests.
void clearQuaternionStack();

// Writes one world matrix per bone into out (BoneMatrices).
void evaluateSkeleton(Mat4* out, const BoneRecord* table, const PoseEntry* pose, const Vec4& position);
