#pragma once
// The one 43-bone tree both characters share, with each character's
// proportions. This is the contract between the meshes (skin offsets are in
// bone space) and the clips (rotations are local to the parent's frame).
//
// Data axes: +y up, +z forward (the way the character faces at heading 0),
// +x the character's right. Data units: 1/100 of an engine unit. Joint
// positions are relative to the hips (bone 0's origin) in the bind pose.
//
// Bone frames: hip, spine, head, hair and cloth bones are aligned with the
// data axes in the bind pose. Leg bones are turned so that their local z is
// data +x, and arm bones so that their local z is data -x: knees, elbows,
// toes and fingers then flex about local z by a positive angle, and their
// channels can be stored as z keys.
#include <string>
#include <vector>

#include "base/validation.h"
#include "common/mathd.h"
#include "motion/skeleton.h"

enum Bone {
  HIPS = 0,
  SPINE,
  CHEST,
  NECK,
  HEAD,
  HAIR_BACK_1,
  HAIR_BACK_2,
  HAIR_BACK_3,
  HAIR_BACK_4,
  HAIR_LEFT_1,
  HAIR_LEFT_2,
  HAIR_RIGHT_1,
  HAIR_RIGHT_2,
  FRINGE,
  CLAVICLE_L,
  UPPER_ARM_L,
  FORE_ARM_L,
  HAND_L,
  FINGERS_L,
  THUMB_L,
  CLAVICLE_R,
  UPPER_ARM_R,
  FORE_ARM_R,
  HAND_R,
  FINGERS_R,
  THUMB_R,
  THIGH_L,
  SHIN_L,
  FOOT_L,
  TOE_L,
  THIGH_R,
  SHIN_R,
  FOOT_R,
  TOE_R,
  CLOTH_ROOT,  // second top-level bone; sits at the hips
  CLOTH_FRONT_1,
  CLOTH_FRONT_2,
  CLOTH_FRONT_3,
  CLOTH_FRONT_4,
  CLOTH_BACK_1,
  CLOTH_BACK_2,
  CLOTH_BACK_3,
  CLOTH_BACK_4,
  BONE_COUNT  // 43
};

enum class Character { BOY, GIRL };

struct RawBone {
  std::string name;
  int parent = -1;
  V3 joint;      // bind-pose joint position relative to the hips, data units
  QD bindFrame;  // bind-pose world frame (data axes), usual conventions
};

struct RawSkeleton {
  Character character = Character::BOY;
  std::vector<RawBone> bones;  // BONE_COUNT, in bone order
  double hipHeight = 0;        // hips above the ground, data units
  double height = 0;           // top of the head above the ground, data units

  // Names the rule broken: bone count, parents before children, top-level
  // bones 0 and 34 only, depth of bone 0's tree at most nine, unit frames.
  bool validate(ValidationMessage* why) const;
  // Bind local rotation of a bone: its parent's frame to its own.
  QD bindLocal(int bone) const;
  // Offset from the parent in the parent's frame (data units).
  V3 localOffset(int bone) const;
  // Depth counting the top-level bone as 1.
  int depth(int bone) const;
};

RawSkeleton makeSkeleton(Character c);

// The runtime bone table: BONE_COUNT records and the terminating record.
std::vector<BoneRecord> buildBoneTable(const RawSkeleton& s);

// The bind pose as a clip would store it (local rotations, engine
// convention, before rootFlip is applied by sampling).
void bindPose(const RawSkeleton& s, PoseEntry* pose);

// True for bones whose channels flex about local z only.
bool isHingeBone(int bone);
