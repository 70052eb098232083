/*
 * Builds finished clips from motion plans and fits their ends to given poses or heights. A Plan
 * holds functions of time, made by cyclicPlan and shifted by delayed; buildLoop and buildOneShot
 * sample it into frames, simulate secondary motion over a lead-in and cut the lead-in off. The
 * height-matching builders rebuild repeatedly, correcting the plan's heightOffset by the error
 * they measure. matchEnd and matchStart edit frames already built, and makeClip wraps the result
 * with its role's settings.
 */
#include "motion/clip_authoring.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "motion/secondary.h"

namespace {

// Joint positions move along with the root, so a pure shift needs no forward kinematics.
void shiftPose(SolvedPose& p, V3 d) {
  p.root += d;
  for (V3& j : p.joint) j += d;
}

void refresh(const Rig& rig, std::vector<SolvedPose>& frames) {
  for (SolvedPose& p : frames) forwardKinematics(rig, p);
}

// The half turn goes on the parentless bone alone; the others are relative to it and follow.
QD targetRotation(const Rig& rig, const SolvedPose& target, int bone, bool turned) {
  QD q = target.local[bone];
  if (turned && rig.skeleton.bones[bone].parent < 0) q = rotY(M_PI) * q;
  return q;
}

}  // namespace

// Blends rotations and root height, not horizontal position, over the last ramp frames; ramp must
// be positive. With 31 frames and ramp 10, frame 20 is untouched, 25 is halfway and 30 takes the
// target.
void matchEnd(const Rig& rig, std::vector<SolvedPose>& frames, const SolvedPose& target, int ramp, bool turned) {
  const int n = static_cast<int>(frames.size());
  for (int i = std::max(0, n - 1 - ramp); i < n; ++i) {
    const double w = smoothstep(static_cast<double>(i - (n - 1 - ramp)) / ramp);
    for (int b = 0; b < BONE_COUNT; ++b) {
      const bool left = b >= THIGH_L && b <= TOE_L, right = b >= THIGH_R && b <= TOE_R;
      // A leg whose foot is in contact keeps its own rotations, so that the blend does not drag
      // the foot; the last frame is exempt because it must reach the target.
      if (i < n - 1 && ((left && frames[i].aux[FOOT_L]) || (right && frames[i].aux[FOOT_R]))) continue;
      frames[i].local[b] = normalized(slerp(frames[i].local[b], targetRotation(rig, target, b, turned), w));
    }
    frames[i].root.y = lerpd(frames[i].root.y, target.root.y, w);
    // Where the pose has become the target's, so have the feet's contacts.
    if (w >= 0.5)
      for (int foot : {FOOT_L, FOOT_R}) frames[i].aux[foot] = target.aux[foot];
  }
  refresh(rig, frames);
}

// The reverse of matchEnd: frame 0 is closest to the given pose. Hips, cloth root, secondary
// bones, root position and contacts stay the clip's own.
void matchStart(const Rig& rig, std::vector<SolvedPose>& frames, const SolvedPose& from, int ramp) {
  const int n = std::min(ramp, static_cast<int>(frames.size()));
  for (int i = 0; i < n; ++i) {
    const double w = 1 - smoothstep(static_cast<double>(i) / ramp);
    for (int b = 0; b < BONE_COUNT; ++b) {
      if (b == HIPS || b == CLOTH_ROOT || isSecondaryBone(b)) continue;
      const bool left = b >= THIGH_L && b <= TOE_L, right = b >= THIGH_R && b <= TOE_R;
      if ((left && frames[i].aux[FOOT_L]) || (right && frames[i].aux[FOOT_R])) continue;
      frames[i].local[b] = normalized(slerp(frames[i].local[b], from.local[b], w));
    }
  }
  refresh(rig, frames);
}

RawClip makeClip(Character character, ClipRole role, std::vector<SolvedPose> frames, double fps) {
  const ClipSpec& spec = *findSpec(character, role);
  RawClip c;
  c.name = spec.name;
  c.loop = spec.loop;
  c.turns = clipTurns(character, role);
  c.fps = fps;
  c.frames = std::move(frames);
  return c;
}

// The last frame is the first one a cycle later, so the period is frames - 1. Only horizontal
// travel is carried from copy to copy.
std::vector<SolvedPose> buildLoop(const Rig& rig, Plan plan, int frames) {
  plan.periodic = true;
  std::vector<SolvedPose> clip = buildTimeline(rig, plan, 0, frames - 1);
  V3 travel = clip.back().root - clip.front().root;
  travel.y = 0;
  std::vector<SolvedPose> timeline;
  // Earlier cycles let the secondary motion settle: 31 frames give max(3, 4) = 4 copies, 120
  // frames of lead-in.
  const int copies = std::max(3, 150 / frames);
  for (int c = copies; c >= 1; --c)
    for (int f = 0; f < frames - 1; ++f) {
      SolvedPose p = clip[f];
      shiftPose(p, travel * -static_cast<double>(c));
      timeline.push_back(p);
    }
  timeline.insert(timeline.end(), clip.begin(), clip.end());
  simulateSecondary(rig, timeline, plan.fps, 25);
  std::vector<SolvedPose> out(timeline.end() - frames, timeline.end());
  // The cycle before the final one, with its last frame shared: for 31 frames and 4 copies,
  // entries 90 to 120, while out holds 120 to 150.
  const auto loopBefore = timeline.end() - frames - (frames - 1);
  closeSecondaryLoop(out, std::vector<SolvedPose>(loopBefore, loopBefore + frames));
  refresh(rig, out);
  return out;
}

// Simulates from time -lead so that secondary motion is already under way at frame 0, then keeps
// the last frames only.
std::vector<SolvedPose> buildOneShot(const Rig& rig, const Plan& plan, int frames, int lead) {
  std::vector<SolvedPose> timeline = buildTimeline(rig, plan, -lead, frames - 1);
  simulateSecondary(rig, timeline, plan.fps, 25);
  std::vector<SolvedPose> out(timeline.end() - frames, timeline.end());
  refresh(rig, out);
  return out;
}

// Builds up to five times, adding the remaining height error at each end to a and b until both are
// under 0.01. If frame 0 is 2 too low, a grows by 2 and fades out over ramp. A null height leaves
// that end uncorrected.
std::vector<SolvedPose> buildPinned(const Rig& rig, Plan plan, int frames, int lead, const double* startHeight,
                                    const double* endHeight, int ramp) {
  const std::function<double(double)> base = plan.heightOffset;
  double a = 0, b = 0;
  std::vector<SolvedPose> out;
  for (int i = 0; i < 5; ++i) {
    const double n = frames - 1, r = ramp;
    plan.heightOffset = [=](double t) {
      const double start = 1 - smoothstep(t / r), end = smoothstep((t - (n - r)) / r);
      return (base ? base(t) : 0.0) + a * start + b * end;
    };
    out = buildOneShot(rig, plan, frames, lead);
    const double da = startHeight ? *startHeight - out.front().root.y : 0;
    const double db = endHeight ? *endHeight - out.back().root.y : 0;
    if (std::fabs(da) < 0.01 && std::fabs(db) < 0.01) break;
    a += da;
    b += db;
  }
  return out;
}

// A raised cosine: 1 at the centre, 0.5 at half the half-width, 0 from halfWidth outwards.
double bumpWindow(double t, double centre, double halfWidth) {
  const double x = (t - centre) / halfWidth;
  return std::fabs(x) >= 1 ? 0.0 : 0.5 * (1 + std::cos(M_PI * x));
}

// Stance times shift by the same d as the curves, so that contacts stay in step with the body.
Plan delayed(const Plan& p, double d) {
  Plan q = p;
  q.root = [f = p.root, d](double t) { return f(t - d); };
  q.yaw = [f = p.yaw, d](double t) { return f(t - d); };
  q.phase = [f = p.phase, d](double t) { return f(t - d); };
  q.style = [f = p.style, d](double t) { return f(t - d); };
  // Wrapping an empty function would make it look set and throw when called, so optional ones are
  // wrapped only if present.
  if (p.heightOffset) q.heightOffset = [f = p.heightOffset, d](double t) { return f(t - d); };
  if (p.adjust) q.adjust = [f = p.adjust, d](double t, BodyPose& b) { f(t - d, b); };
  for (FootTrack& track : q.feet)
    for (Stance& s : track.stances) {
      s.plant += d;
      s.lift += d;
    }
  return q;
}

// Leaves the feet without stances; addCyclicFeet adds them from the finished curves.
Plan cyclicPlan(const Style& style, double cycle, double speed, double fps, double phase0) {
  Plan p;
  p.root = [speed](double t) { return V3{0, 0, speed * t}; };
  p.yaw = [](double) { return 0.0; };
  p.phase = [cycle, phase0](double t) { return t / cycle + phase0; };
  p.style = [style](double) { return style; };
  p.fps = fps;
  return p;
}

void addCyclicFeet(const Rig& rig, Plan& p, double a, double b) {
  for (int side = 0; side < 2; ++side) {
    p.feet[side].stances.clear();
    addCyclicStances(rig, p, side, a, b, &p.feet[side]);
  }
}

// Corrects the height near the loop's ends only, in at most four rebuilds. With a period of 30
// each bump reaches 10.5 frames, leaving frames 11 to 19 alone.
std::vector<SolvedPose> buildLoopAtHeight(const Rig& rig, Plan plan, int frames, double height) {
  std::vector<SolvedPose> out = buildLoop(rig, plan, frames);
  double offset = 0;
  for (int i = 0; i < 4 && std::fabs(out[0].root.y - height) > 0.02; ++i) {
    offset += height - out[0].root.y;
    const double period = frames - 1, o = offset;
    plan.heightOffset = [o, period](double t) {
      double x = std::fmod(t, period);
      if (x < 0) x += period;
      // Bumps at both 0 and period give the two ends the same offset, which keeps the loop closed.
      return o * (bumpWindow(x, 0, 0.35 * period) + bumpWindow(x, period, 0.35 * period));
    };
    out = buildLoop(rig, plan, frames);
  }
  return out;
}

// Lifts the whole loop by one constant, so the shape of the plan's height curve is not bent at the
// ends.
std::vector<SolvedPose> buildLoopRaised(const Rig& rig, Plan plan, int frames, double height) {
  std::vector<SolvedPose> out = buildLoop(rig, plan, frames);
  double offset = 0;
  for (int i = 0; i < 4 && std::fabs(out[0].root.y - height) > 0.02; ++i) {
    offset += height - out[0].root.y;
    plan.heightOffset = [offset](double) { return offset; };
    out = buildLoop(rig, plan, frames);
  }
  return out;
}
