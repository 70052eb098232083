#include "skeleton/skeleton.h"

#include <cmath>

namespace {

// Bone frames: see the header. A quarter turn about y takes local z to +x.
const QD LEG_FRAME = axisAngle({0, 1, 0}, M_PI / 2);
const QD ARM_FRAME = axisAngle({0, 1, 0}, -M_PI / 2);
const QD NO_TURN{};

// Proportions of one character, data units. Left-side joints are mirrored
// (x negated) from the right side's.
struct Proportions {
  double hipHeight;                // hips above the ground
  double spine, chest;             // hips->spine, spine->chest (up)
  double neck, head;               // chest->neck, neck->head joint (up)
  double headTop;                  // head joint -> top of the head
  double clavicleOut, clavicleUp;  // chest->clavicle
  double shoulderOut;              // clavicle->shoulder (out)
  double upperArm, foreArm, hand, fingers;
  double armSpread;        // outward tilt of the hanging arm, radians
  double elbowBend;        // forward bend of the forearm at rest, radians
  double hipOut, hipDown;  // hips->hip joint
  double thigh, shin;
  double ankle;                            // ankle above the ground
  double footForward;                      // ankle -> toe joint (forward)
  double hairBack[4];                      // lengths of the back hair chain
  double hairSide[2];                      // lengths of the side locks
  double clothFront[4];                    // lengths of the front cloth chain
  double clothBack[4];                     // lengths of the back cloth chain
  double waistFront, waistBack;            // cloth chain roots, forward/back of the hips
  double clothTop;                         // height of the cloth chain roots above the hips
  double clothFrontSlope, clothBackSlope;  // forward lean of the hanging chains
  V3 hairBackDir[3];                       // directions of the back hair chain, crown down
};

const Proportions BOY = {
    70,  // hipHeight
    9,
    15,  // spine, chest: the trunk of a boy of ten, not of a toddler
    9,
    6,   // neck, head
    20,  // headTop: a ten-year-old, about five and a half heads tall
    3,
    8,   // clavicle
    10,  // shoulderOut
    19,
    16,
    7,
    5,      // upperArm, foreArm, hand, fingers
    0.155,  // armSpread
    0.12,   // elbowBend
    7,
    5,  // hipOut, hipDown
    30,
    29,                // thigh, shin
    6,                 // ankle
    10,                // footForward
    {3, 3.8, 3.8, 3},  // hairBack: short, tousled, following the skull
    {3, 2.3},          // hairSide
    {2, 2, 2, 2},      // clothFront: the jacket's front hem, at the hips
    {3, 3, 3, 3},      // clothBack: its back, dipping lower
    9,
    9,  // waist
    3,  // clothTop
    0.15,
    -0.22,  // cloth slopes
    {{0, -0.6, -0.35}, {0, -1, 0.05}, {0, -1, 0.35}},
};

const Proportions GIRL = {
    97,  // hipHeight
    10,
    17,  // spine, chest
    14,
    6,   // neck, head
    26,  // headTop
    3,
    10,    // clavicle
    10.5,  // shoulderOut: the arms hang close to the body
    27,
    23,
    9,
    7,    // upperArm, foreArm, hand, fingers
    0.1,  // armSpread
    0.2,  // elbowBend
    9,
    7,  // hipOut, hipDown
    42,
    41,                        // thigh, shin
    7,                         // ankle
    13,                        // footForward
    {9, 12, 13, 12},           // hairBack: long hair down the back
    {8.5, 8},                  // hairSide: the locks end above the shoulders
    {12, 12, 12, 12},          // clothFront: skirt front panel
    {12.2, 12.2, 12.2, 12.2},  // clothBack: skirt back panel
    7.5,
    7.5,  // waist
    10,   // clothTop
    0.22,
    -0.2,  // cloth slopes: the skirt flares
    {{0, -0.8, -0.45}, {0, -1, 0.1}, {0, -1, 0.04}},
};

struct Builder {
  RawSkeleton s;
  void set(int b, const char* name, int parent, V3 joint, QD frame) {
    s.bones[b].name = name;
    s.bones[b].parent = parent;
    s.bones[b].joint = joint;
    s.bones[b].bindFrame = frame;
  }
  V3 at(int b) const { return s.bones[b].joint; }
};

void buildSide(Builder& k, const Proportions& p, bool left) {
  const double sx = left ? -1.0 : 1.0;
  const int clav = left ? CLAVICLE_L : CLAVICLE_R;
  const int upper = left ? UPPER_ARM_L : UPPER_ARM_R;
  const int fore = left ? FORE_ARM_L : FORE_ARM_R;
  const int hand = left ? HAND_L : HAND_R;
  const int fingers = left ? FINGERS_L : FINGERS_R;
  const int thumb = left ? THUMB_L : THUMB_R;
  const int thigh = left ? THIGH_L : THIGH_R;
  const int shin = left ? SHIN_L : SHIN_R;
  const int foot = left ? FOOT_L : FOOT_R;
  const int toe = left ? TOE_L : TOE_R;
  const char* side = left ? "L" : "R";
  auto name = [&](const char* base) { return std::string(base) + side; };

  // Arm hanging down, tilted slightly outward, the forearm a little forward:
  // the elbow's hinge stays the arm frame's z, so the bend is a flex.
  const V3 down{sx * std::sin(p.armSpread), -std::cos(p.armSpread), 0};
  const V3 foreDown = normalized(down * std::cos(p.elbowBend) + V3{0, 0, std::sin(p.elbowBend)});
  k.set(clav, name("clavicle").c_str(), CHEST, k.at(CHEST) + V3{sx * p.clavicleOut, p.clavicleUp, 0}, NO_TURN);
  k.set(upper, name("upperArm").c_str(), clav, k.at(clav) + V3{sx * p.shoulderOut, 0, 0}, ARM_FRAME);
  k.set(fore, name("foreArm").c_str(), upper, k.at(upper) + down * p.upperArm, ARM_FRAME);
  k.set(hand, name("hand").c_str(), fore, k.at(fore) + foreDown * p.foreArm, ARM_FRAME);
  k.set(fingers, name("fingers").c_str(), hand, k.at(hand) + foreDown * p.hand, ARM_FRAME);
  k.set(thumb, name("thumb").c_str(), hand,
        k.at(hand) + foreDown * (p.hand * 0.3) + V3{-sx * p.hand * 0.12, 0, p.hand * 0.25}, ARM_FRAME);

  k.set(thigh, name("thigh").c_str(), HIPS, V3{sx * p.hipOut, -p.hipDown, 0}, LEG_FRAME);
  k.set(shin, name("shin").c_str(), thigh, k.at(thigh) + V3{0, -p.thigh, 0}, LEG_FRAME);
  const double ankleY = p.ankle - p.hipHeight;
  k.set(foot, name("foot").c_str(), shin, V3{sx * p.hipOut, ankleY, 0}, LEG_FRAME);
  k.set(toe, name("toe").c_str(), foot, V3{sx * p.hipOut, ankleY - p.ankle * 0.55, p.footForward}, LEG_FRAME);
  (void)fingers;
}

}  // namespace

RawSkeleton makeSkeleton(Character c) {
  const Proportions& p = c == Character::BOY ? BOY : GIRL;
  Builder k;
  k.s.character = c;
  k.s.bones.resize(BONE_COUNT);
  k.s.hipHeight = p.hipHeight;

  k.set(HIPS, "hips", -1, {0, 0, 0}, NO_TURN);
  k.set(SPINE, "spine", HIPS, {0, p.spine, -1}, NO_TURN);
  k.set(CHEST, "chest", SPINE, k.at(SPINE) + V3{0, p.chest, 0}, NO_TURN);
  k.set(NECK, "neck", CHEST, k.at(CHEST) + V3{0, p.neck, 0.5}, NO_TURN);
  k.set(HEAD, "head", NECK, k.at(NECK) + V3{0, p.head, 0.5}, NO_TURN);
  k.s.height = p.hipHeight + k.at(HEAD).y + p.headTop;

  // Back hair: from the crown down the back of the head.
  const V3 crownBack = k.at(HEAD) + V3{0, p.headTop * 0.55, -p.headTop * 0.36};
  k.set(HAIR_BACK_1, "hairBack1", HEAD, crownBack, NO_TURN);
  V3 at = crownBack;
  for (int i = 0; i < 3; ++i) {
    at = at + normalized(p.hairBackDir[i]) * p.hairBack[i];
    k.set(HAIR_BACK_2 + i, ("hairBack" + std::to_string(i + 2)).c_str(), HAIR_BACK_1 + i, at, NO_TURN);
  }
  // Side locks over the temples.
  for (int side = 0; side < 2; ++side) {
    const double sx = side == 0 ? -1.0 : 1.0;
    const int first = side == 0 ? HAIR_LEFT_1 : HAIR_RIGHT_1;
    const V3 temple = k.at(HEAD) + V3{sx * p.headTop * 0.36, p.headTop * 0.45, p.headTop * 0.05};
    k.set(first, side == 0 ? "hairLeft1" : "hairRight1", HEAD, temple, NO_TURN);
    k.set(first + 1, side == 0 ? "hairLeft2" : "hairRight2", first, temple + V3{sx * 1.0, -p.hairSide[0], 0}, NO_TURN);
  }
  k.set(FRINGE, "fringe", HEAD, k.at(HEAD) + V3{0, p.headTop * 0.8, p.headTop * 0.3}, NO_TURN);

  buildSide(k, p, true);
  buildSide(k, p, false);

  // Cloth: the second top-level bone sits at the hips and carries a front
  // and a back chain hanging from the waist.
  k.set(CLOTH_ROOT, "clothRoot", -1, {0, 0, 0}, NO_TURN);
  V3 front{0, p.clothTop, p.waistFront};
  V3 back{0, p.clothTop, -p.waistBack};
  for (int i = 0; i < 4; ++i) {
    k.set(CLOTH_FRONT_1 + i, ("clothFront" + std::to_string(i + 1)).c_str(),
          i == 0 ? CLOTH_ROOT : CLOTH_FRONT_1 + i - 1, front, NO_TURN);
    k.set(CLOTH_BACK_1 + i, ("clothBack" + std::to_string(i + 1)).c_str(), i == 0 ? CLOTH_ROOT : CLOTH_BACK_1 + i - 1,
          back, NO_TURN);
    front = front + normalized(V3{0, -1, p.clothFrontSlope}) * p.clothFront[i];
    back = back + normalized(V3{0, -1, p.clothBackSlope}) * p.clothBack[i];
  }
  return k.s;
}

QD RawSkeleton::bindLocal(int bone) const {
  const RawBone& b = bones[bone];
  if (b.parent < 0) return b.bindFrame;
  return conj(bones[b.parent].bindFrame) * b.bindFrame;
}

V3 RawSkeleton::localOffset(int bone) const {
  const RawBone& b = bones[bone];
  if (b.parent < 0) return b.joint;
  return rotate(conj(bones[b.parent].bindFrame), b.joint - bones[b.parent].joint);
}

int RawSkeleton::depth(int bone) const {
  int d = 1;
  for (int p = bones[bone].parent; p >= 0; p = bones[p].parent) ++d;
  return d;
}

bool RawSkeleton::validate(ValidationMessage* why) const {
  if (bones.size() != BONE_COUNT) return fail(why, "skeleton: %zu bones, want %d", bones.size(), BONE_COUNT);
  for (int b = 0; b < BONE_COUNT; ++b) {
    const int p = bones[b].parent;
    if ((b == HIPS || b == CLOTH_ROOT) != (p < 0))
      return fail(why, "skeleton: bone %d (%s) top-level must be exactly bones 0 and 34", b, bones[b].name.c_str());
    if (p >= b) return fail(why, "skeleton: bone %d (%s) has parent %d not before it", b, bones[b].name.c_str(), p);
    if (b > HIPS && b < CLOTH_ROOT) {
      int root = b;
      while (bones[root].parent >= 0) root = bones[root].parent;
      if (root != HIPS) return fail(why, "skeleton: bone %d must hang from bone 0", b);
      if (depth(b) > 9)
        return fail(why, "skeleton: bone %d (%s) is %d levels deep, at most 9", b, bones[b].name.c_str(), depth(b));
    }
    if (b > CLOTH_ROOT) {
      const int want = (b == CLOTH_FRONT_1 || b == CLOTH_BACK_1) ? CLOTH_ROOT : b - 1;
      if (p != want) return fail(why, "skeleton: bone %d must be a child of %d in bone 34's chains", b, want);
    }
    const QD& f = bones[b].bindFrame;
    if (std::fabs(dot(f, f) - 1.0) > 1e-9) return fail(why, "skeleton: bone %d frame is not a unit quaternion", b);
  }
  return true;
}

std::vector<BoneRecord> buildBoneTable(const RawSkeleton& s) {
  std::vector<BoneRecord> t(BONE_COUNT + 1);
  for (int b = 0; b < BONE_COUNT; ++b) {
    BoneRecord& r = t[b];
    r.id = b;
    r.node = b;
    const V3 o = s.localOffset(b);
    r.offset = {static_cast<float>(o.x), static_cast<float>(o.y), static_cast<float>(o.z), 1.0f};
    r.bindRotation = toEngine(s.bindLocal(b));
    r.firstChild = -1;
    r.nextSibling = -1;
    r.parent = s.bones[b].parent;
  }
  // Children in index order: first child is the lowest index, siblings follow.
  int lastTop = -1;
  std::vector<int> lastChild(BONE_COUNT, -1);
  for (int b = 0; b < BONE_COUNT; ++b) {
    const int p = s.bones[b].parent;
    if (p < 0) {
      if (lastTop >= 0) t[lastTop].nextSibling = b;
      lastTop = b;
    } else {
      if (lastChild[p] < 0)
        t[p].firstChild = b;
      else
        t[lastChild[p]].nextSibling = b;
      lastChild[p] = b;
    }
  }
  BoneRecord& end = t[BONE_COUNT];
  end = BoneRecord{};
  end.id = -1;
  return t;
}

void bindPose(const RawSkeleton& s, PoseEntry* pose) {
  for (int b = 0; b < BONE_COUNT; ++b) {
    pose[b].aux = 0;
    pose[b].rotation = toEngine(s.bindLocal(b));
  }
}

bool isHingeBone(int bone) {
  switch (bone) {
    case SHIN_L:
    case SHIN_R:
    case TOE_L:
    case TOE_R:
    case FORE_ARM_L:
    case FORE_ARM_R:
    case FINGERS_L:
    case FINGERS_R:
      return true;
    default:
      return false;
  }
}
