/*
 * Takes the measurements clips are authored with from a skeleton, turns an authored body pose into
 * the local rotations a clip stores, and checks a finished clip. solveBody works in two passes: it
 * sets trunk and arms, runs forwardKinematics to find where the hip joints are, solves each leg
 * from there to its ankle target, then runs forwardKinematics again so that world rotations and
 * joints agree with the final locals. A leg that can't reach its target is no error; the distance
 * is left in legMiss for the caller.
 */
#include "motion/rig.h"

#include <algorithm>
#include <cmath>

// Leg and foot measures come from the right side alone, so they hold for the left only as far as
// the skeleton is mirrored.
Rig makeRig(Character c) {
  Rig r;
  r.skeleton = makeSkeleton(c);
  const RawSkeleton& s = r.skeleton;
  for (int b = 0; b < BONE_COUNT; ++b) {
    r.bindLocal[b] = s.bindLocal(b);
    r.bindWorld[b] = s.bones[b].bindFrame;
    r.offset[b] = s.localOffset(b);
  }
  r.hipHeight = s.hipHeight;
  // Joint heights count from the hips, so the foot's y is negative: hips at 90 and a foot at -82
  // give an ankle height of 8.
  r.ankleHeight = s.hipHeight + s.bones[FOOT_R].joint.y;
  r.thighLength = length(r.offset[SHIN_R]);
  r.shinLength = length(r.offset[FOOT_R]);
  r.legReach = length(s.bones[FOOT_R].joint - s.bones[THIGH_R].joint);
  r.hipOut = std::fabs(s.bones[THIGH_R].joint.x);
  const V3 toe = s.bones[TOE_R].joint - s.bones[FOOT_R].joint;
  r.footLength = toe.z;
  r.heelFromAnkle = {0, -r.ankleHeight, -0.25 * r.footLength};
  r.ballFromAnkle = {toe.x, -r.ankleHeight, toe.z};
  // Undoing the bind rotation puts the sole points in the foot's own frame, so that the bone's
  // world rotation carries them along in any pose.
  r.heelLocal = rotate(conj(r.bindWorld[FOOT_R]), r.heelFromAnkle);
  r.ballLocal = rotate(conj(r.bindWorld[FOOT_R]), r.ballFromAnkle);
  // The toe joint stands ankleHeight + toe.y above the ground; going down by that much puts the
  // tip on it.
  const V3 tipFromToe{0, -(r.ankleHeight + toe.y), 0.45 * r.footLength};
  r.tipLocal = rotate(conj(r.bindWorld[TOE_R]), tipFromToe);
  return r;
}

QD quatFromColumns(V3 c0, V3 c1, V3 c2) {
  const double m00 = c0.x, m10 = c0.y, m20 = c0.z;
  const double m01 = c1.x, m11 = c1.y, m21 = c1.z;
  const double m02 = c2.x, m12 = c2.y, m22 = c2.z;
  const double tr = m00 + m11 + m22;
  QD q;
  // Each branch divides by four times a component known not to be near zero. A half turn about z
  // has trace -1 and m22 largest, so the last branch runs with s = 4 and gives (0, 0, 1, 0).
  if (tr > 0) {
    const double s = std::sqrt(tr + 1.0) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s};
  } else if (m00 > m11 && m00 > m22) {
    const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2;
    q = {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s};
  }
  return normalized(q);
}

double yawOf(QD q) {
  // Zero faces +z and a quarter turn positive faces +x; a forward direction close to vertical
  // leaves the yaw ill-defined.
  const V3 f = rotate(q, {0, 0, 1});
  return std::atan2(f.x, f.z);
}

void forwardKinematics(const Rig& rig, SolvedPose& p) {
  // One ascending pass, so a parent must have a lower index than its children.
  for (int b = 0; b < BONE_COUNT; ++b) {
    const int parent = rig.skeleton.bones[b].parent;
    if (parent < 0) {
      p.world[b] = p.local[b];
      p.joint[b] = p.root;
    } else {
      p.world[b] = p.world[parent] * p.local[b];
      p.joint[b] = p.joint[parent] + rotate(p.world[parent], rig.offset[b]);
    }
  }
}

namespace {

// Two-bone chain hip -> knee -> ankle with the knee a hinge about the shin's
// local z. Returns the thigh's world rotation and the knee angle.
void solveLeg(const Rig& rig, int thigh, const QD& pelvisWorld, V3 hip, const LegPose& leg, QD* thighWorld,
              double* knee) {
  const V3 o1 = rig.offset[thigh + 1];  // knee in the thigh's frame
  const V3 o2 = rig.offset[thigh + 2];  // ankle in the shin's frame
  const QD shinBind = rig.bindLocal[thigh + 1];
  // Ankle as seen from the thigh, for a knee angle: o1 + shinBind*Rz(a)*o2.
  const V3 b = rotate(shinBind, o2);  // shin bind is the identity for our frames; kept general
  // The squared hip-to-ankle distance at knee angle a is base + 2 * (p cos a + q sin a), which is
  // base + 2 * radius * cos(a - psi); the lines below solve that for a.
  const double p = o1.x * b.x + o1.y * b.y, q = o1.y * b.x - o1.x * b.y;
  const double radius = std::sqrt(p * p + q * q);
  const double psi = std::atan2(q, p);
  const V3 toAnkle = leg.ankle - hip;
  const double d = length(toAnkle);
  const double base = dot(o1, o1) + dot(b, b) + 2 * o1.z * b.z;
  double c = ((d * d - base) / 2.0) / radius;
  // Keeps acos defined for targets out of reach. With two 40-unit bones in line, base is 3200 and
  // radius 1600: a distance of 80 gives c = 1 and a straight knee, 56.57 gives c = 0 and 90
  // degrees, and 90 is clamped to straight, missing by 10.
  c = std::clamp(c, -1.0, 1.0);
  *knee = std::max(0.0, psi + std::acos(c));
  const QD shin = shinBind * rotZ(*knee);
  (void)shin;
  const V3 v = o1 + rotate(rotZ(*knee), b);
  // Local basis: reach direction and the hinge axis.
  const V3 l0 = normalized(v);
  // The hinge axis is made square to the reach direction, as a basis needs.
  V3 l1 = V3{0, 0, 1} - l0 * l0.z;
  l1 = normalized(l1);
  const V3 l2 = cross(l0, l1);
  // World basis: toward the ankle, hinge axis across the leg's plane.
  const V3 u = d > 1e-9 ? toAnkle / d : rotate(pelvisWorld, {0, -1, 0});
  V3 f = leg.kneeForward - u * dot(leg.kneeForward, u);
  // A knee direction along the leg itself leaves nothing across it, so the pelvis's forward
  // decides the bend.
  if (length(f) < 1e-6) f = rotate(pelvisWorld, {0, 0, 1});
  f = normalized(f);
  // With the leg straight down and the knee forward this is +x. Both bases build their third axis
  // by the same cross product, so each is a proper rotation.
  const V3 w1 = normalized(cross(f, u));
  const V3 w2 = cross(u, w1);
  // thighWorld maps l0->u, l1->w1, l2->w2.
  const QD worldBasis = quatFromColumns(u, w1, w2);
  const QD localBasis = quatFromColumns(l0, l1, l2);
  *thighWorld = normalized(worldBasis * conj(localBasis));
}

}  // namespace

void solveBody(const Rig& rig, const BodyPose& body, SolvedPose& out) {
  out.root = body.root;
  // Clears contact flags left from an earlier use of out; only the feet get new ones below.
  out.aux.fill(0);
  for (int b = 0; b < BONE_COUNT; ++b) out.local[b] = rig.bindLocal[b];
  out.local[HIPS] = body.pelvis;
  out.local[SPINE] = rig.bindLocal[SPINE] * body.spine;
  out.local[CHEST] = rig.bindLocal[CHEST] * body.chest;
  out.local[NECK] = rig.bindLocal[NECK] * body.neck;
  out.local[HEAD] = rig.bindLocal[HEAD] * body.head;
  out.local[CLOTH_ROOT] = body.cloth;
  for (int side = 0; side < 2; ++side) {
    // Mirrors the angles, so that the same positive value swings either arm outwards.
    const double s = side == 0 ? -1.0 : 1.0;
    const ArmPose& a = body.arm[side];
    const int clav = side == 0 ? CLAVICLE_L : CLAVICLE_R;
    out.local[clav] = rig.bindLocal[clav] * rotY(-s * a.clavicleForward) * rotZ(s * a.clavicleUp);
    const int upper = clav + 1;
    // The arm's bind direction in the clavicle's frame, for the twist.
    const V3 down = normalized(rotate(rig.bindLocal[upper], rig.offset[upper + 1]));
    // Applied right to left after the bind: twist about the arm's length first, while that still
    // points along down, then the outward swing, then the forward one.
    out.local[upper] = rotX(-a.flex) * rotZ(s * a.abduct) * axisAngle(down, -s * a.twist) * rig.bindLocal[upper];
    out.local[upper + 1] = rig.bindLocal[upper + 1] * rotZ(std::max(0.0, a.elbow));
    out.local[upper + 2] = rig.bindLocal[upper + 2] * rotZ(a.wristFlex) * rotX(a.wristSide);
    out.local[upper + 3] = rig.bindLocal[upper + 3] * rotZ(a.fingers);
    out.local[upper + 4] = rig.bindLocal[upper + 4] * rotZ(a.thumb);
  }
  // Trunk first: the hips' joint positions are needed for the legs.
  forwardKinematics(rig, out);
  double miss = 0;
  for (int side = 0; side < 2; ++side) {
    const int thigh = side == 0 ? THIGH_L : THIGH_R;
    const LegPose& leg = body.leg[side];
    QD thighWorld;
    double knee = 0;
    solveLeg(rig, thigh, out.world[HIPS], out.joint[thigh], leg, &thighWorld, &knee);
    // The hips' world rotation from the first pass stays valid, since nothing below changes the
    // trunk.
    out.local[thigh] = conj(out.world[HIPS]) * thighWorld;
    out.local[thigh + 1] = rig.bindLocal[thigh + 1] * rotZ(knee);
    const QD shinWorld = thighWorld * out.local[thigh + 1];
    // The foot's target is a world rotation; taking the shin's out keeps the sole as authored
    // however the leg bends.
    out.local[thigh + 2] = normalized(conj(shinWorld) * leg.foot);
    out.local[thigh + 3] = rig.bindLocal[thigh + 3] * rotZ(leg.toe);
    out.aux[thigh + 2] = leg.contact;
  }
  forwardKinematics(rig, out);
  for (int side = 0; side < 2; ++side) {
    const int foot = side == 0 ? FOOT_L : FOOT_R;
    // Measured on the joints of the second pass, so it shows what the stored rotations really
    // reach.
    miss = std::max(miss, length(out.joint[foot] - body.leg[side].ankle));
  }
  out.legMiss = miss;
}

bool RawClip::validate(ValidationMessage* why) const {
  if (frames.size() < 2) return fail(why, "clip %s: %zu frames, at least 2", name.c_str(), frames.size());
  for (size_t f = 0; f < frames.size(); ++f) {
    const SolvedPose& p = frames[f];
    if (!std::isfinite(p.root.x) || !std::isfinite(p.root.y) || !std::isfinite(p.root.z))
      return fail(why, "clip %s: frame %zu root is not finite", name.c_str(), f);
    for (int b = 0; b < BONE_COUNT; ++b) {
      // This is the squared length, so the tolerance on the length itself is about half of 1e-6.
      const double n = dot(p.local[b], p.local[b]);
      if (!std::isfinite(n) || std::fabs(n - 1.0) > 1e-6)
        return fail(why, "clip %s: frame %zu bone %d rotation is not a unit quaternion", name.c_str(), f, b);
    }
  }
  // A loop's last frame must repeat its first, not stop one short of it.
  if (loop) {
    const SolvedPose& a = frames.front();
    const SolvedPose& z = frames.back();
    for (int b = 0; b < BONE_COUNT; ++b)
      if (angleBetween(a.local[b], z.local[b]) > 0.5 * DEG)
        return fail(why, "clip %s: loop does not close at bone %d (%.2f degrees)", name.c_str(), b,
                    angleBetween(a.local[b], z.local[b]) / DEG);
    // Only height is compared: x and z may differ, as a travelling loop ends away from where it
    // began.
    if (std::fabs(a.root.y - z.root.y) > 0.05)
      return fail(why, "clip %s: loop root height does not close", name.c_str());
  }
  return true;
}
