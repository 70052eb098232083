#pragma once
// What the clip authoring needs to know about a skeleton, read from
// makeSkeleton() so that tuned proportions carry through: offsets, bind
// rotations, leg and arm lengths, the sole points of the feet. Also the body
// pose that clips are authored in and the solver that turns it into the local
// rotations a clip stores.
//
// Everything here is in data axes (+y up, +z forward, +x right) and data
// units, Hamilton quaternions, world = parent * local (common/mathd.h).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/validation.h"
#include "common/mathd.h"
#include "skeleton/skeleton.h"

// Foot contact flags, stored in the aux byte of the foot bones' keys.
constexpr uint8_t CONTACT_HEEL = 1;
constexpr uint8_t CONTACT_BALL = 2;

struct Rig {
  RawSkeleton skeleton;
  std::array<QD, BONE_COUNT> bindLocal;
  std::array<QD, BONE_COUNT> bindWorld;
  std::array<V3, BONE_COUNT> offset;  // from the parent, in the parent's frame
  double hipHeight = 0;               // hips above the ground standing straight
  double ankleHeight = 0;             // ankle joint above the ground
  double legReach = 0;                // hip joint to ankle, knee straight
  double thighLength = 0, shinLength = 0;
  double footLength = 0;  // ankle to the ball, along the ground
  // Sole points: in the bone's own frame (what the measurement uses) and as
  // offsets from the ankle / toe joint in data axes of the unturned foot.
  V3 heelLocal, ballLocal, tipLocal;  // heel, ball in FOOT's frame; tip in TOE's
  V3 heelFromAnkle, ballFromAnkle;
  double hipOut = 0;  // hip joint's sideways distance from the centre
};

Rig makeRig(Character c);

inline QD rotX(double a) { return axisAngle({1, 0, 0}, a); }
inline QD rotY(double a) { return axisAngle({0, 1, 0}, a); }
inline QD rotZ(double a) { return axisAngle({0, 0, 1}, a); }
constexpr double DEG = M_PI / 180.0;

// Rotation whose matrix has the given orthonormal columns.
QD quatFromColumns(V3 c0, V3 c1, V3 c2);
// Yaw of a rotation's forward (+z) direction about +y, radians.
double yawOf(QD q);

struct LegPose {
  V3 ankle;        // target of the ankle joint
  QD foot;         // world rotation of the foot bone
  double toe = 0;  // toe bend about its local z (positive curls down)
  V3 kneeForward{0, 0, 1};
  uint8_t contact = 0;
};

struct ArmPose {
  double clavicleUp = 0, clavicleForward = 0;  // radians
  double flex = 0;                             // forward swing of the upper arm
  double abduct = 0;                           // outward swing
  double twist = 0;                            // about the arm's length, positive turns the palm forward
  double elbow = 0;                            // flexion, never negative
  double wristFlex = 0, wristSide = 0;
  double fingers = 0, thumb = 0;
};

// One frame as authored: root, trunk, limbs. Hair and cloth come from the
// secondary simulation.
struct BodyPose {
  V3 root;                      // hips, data units
  QD pelvis;                    // world rotation of bone 0
  QD spine, chest, neck, head;  // local, on top of the bind rotation
  LegPose leg[2];               // 0 left, 1 right
  ArmPose arm[2];
  QD cloth;  // world rotation of bone 34
};

struct SolvedPose {
  V3 root;
  std::array<QD, BONE_COUNT> local;
  std::array<QD, BONE_COUNT> world;
  std::array<V3, BONE_COUNT> joint;
  std::array<uint8_t, BONE_COUNT> aux{};
  double legMiss = 0;  // largest distance by which an ankle target was missed
};

// Forward kinematics from local rotations (bones 0 and 34 at the root).
void forwardKinematics(const Rig& rig, SolvedPose& p);
// Solves the legs by two-bone IK and fills every bone but hair and cloth
// chains, which are left at their bind rotation.
void solveBody(const Rig& rig, const BodyPose& body, SolvedPose& out);

// A clip as authored, before encoding: local rotations per bone per frame.
struct RawClip {
  std::string name;
  bool loop = false;
  bool turns = false;  // played with a half-turn word
  double fps = 25;     // frames per second of its own time base
  std::vector<SolvedPose> frames;
  // Frame count, unit rotations, finite roots, closing frame of a loop.
  bool validate(ValidationMessage* why) const;
};
