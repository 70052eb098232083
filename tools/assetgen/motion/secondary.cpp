#include "motion/secondary.h"

#include <algorithm>
#include <cmath>

namespace {

enum Collide { NONE, HEAD_SPHERE, LEGS_FRONT, LEGS_BACK };

// Share of a particle's speed through the air lost per substep.
constexpr double AIR_DRAG = 0.004;

struct Chain {
  int parent;                // bone the chain hangs from
  std::vector<int> bones;    // in order down the chain
  std::vector<V3> segments;  // each bone's segment in its own frame
  double stiffness;          // pull toward the rest shape per substep
  double damping;            // share of velocity lost per substep
  double gravity;            // share of full gravity
  Collide collide;
  double cone;  // largest bend away from the rest shape, radians
};

V3 tipSegment(const Rig& rig, int bone, double share) {
  // A last bone has no child: continue the direction of the segment before.
  const V3 before = rig.offset[bone];
  return normalized(before) * (length(before) * share);
}

std::vector<Chain> makeChains(const Rig& rig, bool girl) {
  std::vector<Chain> chains;
  auto add = [&](int parent, std::vector<int> bones, double tipShare, double stiffness, double damping, double gravity,
                 Collide collide) {
    Chain c{parent,  bones,   {},      stiffness,
            damping, gravity, collide, collide == LEGS_FRONT || collide == LEGS_BACK ? 50 * DEG : 65 * DEG};
    for (size_t i = 0; i < bones.size(); ++i) {
      if (i + 1 < bones.size())
        c.segments.push_back(rig.offset[bones[i + 1]]);
      else if (bones.size() > 1)
        c.segments.push_back(tipSegment(rig, bones[i], tipShare));
      else
        c.segments.push_back(normalized(V3{0, -1, 0.35}) * (0.35 * length(rig.offset[bones[i]])));
    }
    chains.push_back(c);
  };
  const double hairSoft = girl ? 1.0 : 2.0;  // the boy's short hair is springier
  if (girl) {
    add(HEAD, {HAIR_BACK_1, HAIR_BACK_2, HAIR_BACK_3, HAIR_BACK_4}, 0.9, 0.05, 0.12, 0.5, HEAD_SPHERE);
  } else {
    // Short hair at the nape: it barely swings and stops quickly, or it
    // drags the neck's skin with it.
    add(HEAD, {HAIR_BACK_1, HAIR_BACK_2, HAIR_BACK_3, HAIR_BACK_4}, 0.9, 0.45, 0.5, 0.3, HEAD_SPHERE);
    chains.back().cone = 15 * DEG;
  }
  add(HEAD, {HAIR_LEFT_1, HAIR_LEFT_2}, 0.9, 0.08 * hairSoft, 0.12, 0.5, NONE);
  add(HEAD, {HAIR_RIGHT_1, HAIR_RIGHT_2}, 0.9, 0.08 * hairSoft, 0.12, 0.5, NONE);
  add(HEAD, {FRINGE}, 1.0, 0.25, 0.15, 0.3, NONE);
  // Skirt panels swing more than a jacket, but hang: gravity and the pull
  // toward the rest shape win over the body's motion.
  const double clothStiff = girl ? 0.09 : 0.12, clothDamp = girl ? 0.2 : 0.15;
  add(CLOTH_ROOT, {CLOTH_FRONT_1, CLOTH_FRONT_2, CLOTH_FRONT_3, CLOTH_FRONT_4}, 0.85, clothStiff, clothDamp, 1.0,
      LEGS_FRONT);
  add(CLOTH_ROOT, {CLOTH_BACK_1, CLOTH_BACK_2, CLOTH_BACK_3, CLOTH_BACK_4}, 0.85, clothStiff, clothDamp, 1.0,
      LEGS_BACK);
  return chains;
}

struct Body {
  // Interpolated between two frames for a substep.
  std::array<V3, BONE_COUNT> joint;
  std::array<QD, BONE_COUNT> world;
};

Body between(const SolvedPose& a, const SolvedPose& b, double t) {
  Body out;
  for (int i = 0; i < BONE_COUNT; ++i) {
    out.joint[i] = lerp(a.joint[i], b.joint[i], t);
    out.world[i] = slerp(a.world[i], b.world[i], t);
  }
  return out;
}

// The legs' surface in front of (sign +1) or behind (-1) the body at height y,
// along the pelvis's forward direction; false when y is outside the legs.
bool legSurface(const Rig& rig, const Body& body, double y, double sign, V3 forward, double* along) {
  bool found = false;
  double best = 0;
  const double radius = 0.16 * rig.thighLength;
  for (int side = 0; side < 2; ++side) {
    const int t = side == 0 ? THIGH_L : THIGH_R;
    const V3 pts[3] = {body.joint[t], body.joint[t + 1], body.joint[t + 2]};
    for (int k = 0; k < 2; ++k) {
      const V3 a = pts[k], b = pts[k + 1];
      const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
      if (y < lo || y > hi || hi - lo < 1e-6) continue;
      const V3 p = lerp(a, b, (y - a.y) / (b.y - a.y));
      const double z = dot(p, forward) + sign * radius * (k == 0 ? 1.0 : 0.8);
      if (!found || sign * z > sign * best) best = z;
      found = true;
    }
  }
  *along = best;
  return found;
}

}  // namespace

bool isSecondaryBone(int b) { return (b >= HAIR_BACK_1 && b <= FRINGE) || b > CLOTH_ROOT; }

void simulateSecondary(const Rig& rig, std::vector<SolvedPose>& timeline, double fps, int settleFrames) {
  if (timeline.empty()) return;
  const bool girl = rig.skeleton.character == Character::GIRL;
  std::vector<Chain> chains = makeChains(rig, girl);
  const int substeps = 4;
  const double dt = 1.0 / (fps * substeps);
  const V3 gravity{0, -981.0, 0};
  const double headRadius = 0.42 * length(rig.skeleton.bones[FRINGE].joint - rig.skeleton.bones[HEAD].joint);

  struct State {
    std::vector<V3> p, prev;
    std::vector<QD> world;
  };
  std::vector<State> states(chains.size());

  auto step = [&](const Body& body, bool record, SolvedPose* out) {
    for (size_t c = 0; c < chains.size(); ++c) {
      const Chain& ch = chains[c];
      State& s = states[c];
      const size_t m = ch.bones.size();
      if (s.p.empty()) {
        // Start in the rest shape.
        s.p.resize(m + 1);
        s.world.resize(m);
        QD w = body.world[ch.parent];
        V3 at = body.joint[ch.parent] + rotate(w, rig.offset[ch.bones[0]]);
        s.p[0] = at;
        for (size_t i = 0; i < m; ++i) {
          w = w * rig.bindLocal[ch.bones[i]];
          s.world[i] = w;
          at = at + rotate(w, ch.segments[i]);
          s.p[i + 1] = at;
        }
        s.prev = s.p;
      }
      const V3 anchorWas = s.p[0];
      s.p[0] = body.joint[ch.parent] + rotate(body.world[ch.parent], rig.offset[ch.bones[0]]);
      // Damping acts on the motion relative to where the chain hangs from,
      // so that moving along with the body costs nothing; only a little air
      // drag acts on the motion through the world.
      const V3 carried = s.p[0] - anchorWas;
      for (size_t i = 1; i <= m; ++i) {
        const V3 moved = s.p[i] - s.prev[i];
        const V3 v = (carried + (moved - carried) * (1 - ch.damping)) * (1 - AIR_DRAG);
        s.prev[i] = s.p[i];
        s.p[i] = s.p[i] + v + gravity * (ch.gravity * dt * dt);
      }
      QD parentWorld = body.world[ch.parent];
      V3 flatForward = rotate(body.world[HIPS], {0, 0, 1});
      flatForward.y = 0;
      flatForward = normalized(flatForward);
      for (size_t i = 1; i <= m; ++i) {
        const QD rest = parentWorld * rig.bindLocal[ch.bones[i - 1]];
        const V3 seg = rotate(rest, ch.segments[i - 1]);
        const V3 target = s.p[i - 1] + seg;
        s.p[i] = s.p[i] + (target - s.p[i]) * ch.stiffness;
        if (ch.collide == HEAD_SPHERE) {
          const V3 centre = body.joint[HEAD] + rotate(body.world[HEAD], {0, headRadius * (0.45 / 0.42), 0});
          const V3 d = s.p[i] - centre;
          const double l = length(d);
          if (l < headRadius && l > 1e-9) {
            // Pushed out without gaining speed from the push.
            const V3 moved = centre + d * (headRadius / l);
            s.prev[i] = s.prev[i] + (moved - s.p[i]);
            s.p[i] = moved;
          }
        } else if (ch.collide == LEGS_FRONT || ch.collide == LEGS_BACK) {
          const double sign = ch.collide == LEGS_FRONT ? 1.0 : -1.0;
          double surface;
          if (legSurface(rig, body, s.p[i].y, sign, flatForward, &surface)) {
            const double z = dot(s.p[i], flatForward);
            if (sign * z < sign * surface) {
              const V3 push = flatForward * (surface - z);
              s.p[i] = s.p[i] + push;
              s.prev[i] = s.prev[i] + push;
            }
          }
        }
        const V3 d = s.p[i] - s.p[i - 1];
        const double len = length(seg);
        V3 dir = length(d) > 1e-9 ? normalized(d) : normalized(seg);
        // Hair and cloth bend only so far from their rest shape.
        const V3 restDir = normalized(seg);
        const double bend = std::acos(std::clamp(dot(dir, restDir), -1.0, 1.0));
        if (bend > ch.cone) {
          V3 axis = cross(restDir, dir);
          if (length(axis) < 1e-9) axis = cross(restDir, V3{1, 0, 0});
          dir = rotate(axisAngle(axis, ch.cone), restDir);
        }
        s.p[i] = s.p[i - 1] + dir * len;
        const QD w = normalized(rotationBetween(seg, dir) * rest);
        s.world[i - 1] = w;
        if (record) out->local[ch.bones[i - 1]] = normalized(conj(parentWorld) * w);
        parentWorld = w;
      }
    }
  };

  // Settle at the first pose.
  const Body first = between(timeline[0], timeline[0], 0);
  for (int f = 0; f < settleFrames; ++f)
    for (int k = 0; k < substeps; ++k) step(first, false, nullptr);
  step(first, true, &timeline[0]);
  for (size_t f = 1; f < timeline.size(); ++f) {
    for (int k = 1; k <= substeps; ++k) {
      const Body b = between(timeline[f - 1], timeline[f], static_cast<double>(k) / substeps);
      step(b, k == substeps, &timeline[f]);
    }
  }
  for (SolvedPose& p : timeline) forwardKinematics(rig, p);
}

namespace {

// Rotation vector of a rotation (axis times angle) and back.
V3 rotationVector(QD q) {
  if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
  const double s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  if (s < 1e-12) return {0, 0, 0};
  const double a = 2 * std::atan2(s, q.w);
  return V3{q.x, q.y, q.z} * (a / s);
}
QD fromRotationVector(V3 v) {
  const double a = length(v);
  return a < 1e-12 ? QD{} : axisAngle(v / a, a);
}

}  // namespace

void closeSecondaryLoop(std::vector<SolvedPose>& frames) {
  const size_t n = frames.size();
  if (n < 3) return;
  const double span = static_cast<double>(n - 1);
  for (int b = 0; b < BONE_COUNT; ++b) {
    if (!isSecondaryBone(b)) continue;
    // A correction that closes the gap at the seam and also the change of
    // swing speed across it, spread over the whole loop.
    const V3 gap = rotationVector(frames[0].local[b] * conj(frames[n - 1].local[b]));
    const V3 startSpeed = rotationVector(frames[1].local[b] * conj(frames[0].local[b]));
    const V3 endSpeed = rotationVector(frames[n - 1].local[b] * conj(frames[n - 2].local[b]));
    const V3 speedGap = startSpeed - endSpeed;
    for (size_t f = 0; f < n; ++f) {
      const double t = static_cast<double>(f) / span;
      const V3 c = gap * t + speedGap * (0.5 * span * (t * t - t));
      frames[f].local[b] = normalized(fromRotationVector(c) * frames[f].local[b]);
    }
  }
}
