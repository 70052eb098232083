#include "motion/clips.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "motion/locomotion.h"
#include "motion/secondary.h"

namespace {

const std::vector<ClipSpec> BOY_SPECS = {
    {WALK, "boyWalk", 51, {0.000, 0.000, 2.013}, true, false, 1.0},
    {RUN, "boyRun", 18, {0.000, 0.000, 1.975}, true, false, 1.0},
    {TURN_AROUND, "boyTurnAround", 17, {-0.072, -0.102, -0.122}, false, true, 0.9},
    {JUMP, "boyJump", 24, {0.016, 0.638, 3.451}, false, false, 1.0},
    {JUMP_LAND, "boyJumpLand", 5, {0.002, -0.120, 0.485}, false, false, 1.0},
    {JUMP_RECOVER, "boyJumpRecover", 23, {0.013, -0.223, 2.272}, false, false, 1.0},
};
const std::vector<ClipSpec> GIRL_SPECS = {
    {WALK, "girlWalk", 33, {0.000, 0.000, 1.100}, true, false, 1.0},
    {RUN, "girlRun", 21, {0.000, 0.000, 1.930}, true, false, 1.0},
    {STAND, "girlStand", 250, {0.000, 0.000, 0.000}, true, false, 1.0},
    {WALK_SLOWING, "girlWalkSlowing", 55, {0.000, 0.000, 1.750}, false, false, 1.0},
    {STOP_WALK, "girlStopWalk", 24, {0.007, 0.005, 0.101}, false, false, 1.0},
    {START_RUN, "girlStartRun", 16, {-0.005, 0.083, 0.954}, false, false, 1.0},
    {STOP_RUN, "girlStopRun", 43, {0.013, -0.078, 0.620}, false, false, 1.0},
    {TURN_AROUND_A, "girlTurnAroundA", 40, {0.082, 0.000, -0.201}, false, true, 1.0},
    {TURN_AROUND_B, "girlTurnAroundB", 40, {-0.032, 0.000, -0.201}, false, true, 1.0},
    {IDLE_A, "girlIdleA", 150, {0.000, 0.000, 0.000}, false, false, 1.0},
    {IDLE_B, "girlIdleB", 370, {0.000, 0.000, 0.000}, false, false, 1.0},
};

std::vector<JoinSpec> girlJoins() {
  std::vector<JoinSpec> j = {
      {WALK, WALK, 0}, {WALK, WALK_SLOWING, 10}, {WALK, STOP_WALK, 5}, {WALK_SLOWING, STOP_WALK, 5},
      {STOP_WALK, STAND, 10}, {START_RUN, RUN, 10}, {RUN, RUN, 5}, {RUN, STOP_RUN, 5}, {STOP_RUN, STAND, 10},
  };
  // Standing, an idle or a turn-around ends on the standing pose and is
  // followed by whatever the standing decision picks.
  const Role standers[] = {STAND, IDLE_A, IDLE_B, TURN_AROUND_A, TURN_AROUND_B};
  const std::pair<Role, int> next[] = {{STAND, 5},         {IDLE_A, 5},        {IDLE_B, 5},
                                       {TURN_AROUND_A, 10}, {TURN_AROUND_B, 10}, {WALK, 10},
                                       {WALK_SLOWING, 10},  {START_RUN, 10}};
  for (Role from : standers)
    for (const auto& [to, blend] : next) j.push_back({from, to, from == STAND || to != STAND ? blend : 5});
  return j;
}

const std::vector<JoinSpec> BOY_JOINS = {
    {WALK, WALK, 0}, {WALK, RUN, 10}, {RUN, RUN, 0}, {RUN, WALK, 20}, {RUN, TURN_AROUND, 3}, {RUN, JUMP, 5},
    {TURN_AROUND, RUN, 0}, {JUMP, JUMP_LAND, 5}, {JUMP_LAND, JUMP_RECOVER, 5}, {JUMP_RECOVER, RUN, 0},
};
const std::vector<JoinSpec> GIRL_JOINS = girlJoins();

// ---- small helpers over timelines ----

void shiftPose(SolvedPose& p, V3 d) {
  p.root += d;
  for (V3& j : p.joint) j += d;
}

void refresh(const Rig& rig, std::vector<SolvedPose>& frames) {
  for (SolvedPose& p : frames) forwardKinematics(rig, p);
}

QD targetRotation(const Rig& rig, const SolvedPose& target, int bone, bool turned) {
  QD q = target.local[bone];
  if (turned && rig.skeleton.bones[bone].parent < 0) q = rotY(M_PI) * q;
  return q;
}

// Eases the first or last frames onto a pose another clip starts or ends
// with, so that the join has no gap; the ramp is short and the poses are
// already close, so it only removes what is left. A leg whose foot is still
// on the ground keeps its pose until the last frame, so the foot stays put.
void matchEnd(const Rig& rig, std::vector<SolvedPose>& frames, const SolvedPose& target, int ramp, bool turned) {
  const int n = static_cast<int>(frames.size());
  for (int i = std::max(0, n - 1 - ramp); i < n; ++i) {
    const double w = smoothstep(static_cast<double>(i - (n - 1 - ramp)) / ramp);
    for (int b = 0; b < BONE_COUNT; ++b) {
      const bool left = b >= THIGH_L && b <= TOE_L, right = b >= THIGH_R && b <= TOE_R;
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

// The first frames taken from the pose the clip follows, easing into the
// clip's own motion: for a join whose blend is too short to hide a swinging
// limb that the two clips place differently. A leg whose foot is on the
// ground keeps its own pose, so that the foot stays where it is planted.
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

RawClip makeClip(const ClipSpec& spec, std::vector<SolvedPose> frames, double fps) {
  RawClip c;
  c.name = spec.name;
  c.loop = spec.loop;
  c.turns = spec.turns;
  c.fps = fps;
  c.frames = std::move(frames);
  return c;
}

// A loop: built over one period, then repeated (moved back by its travel)
// ahead of itself so the hair and cloth settle into their periodic swing.
std::vector<SolvedPose> buildLoop(const Rig& rig, Plan plan, int frames) {
  plan.periodic = true;
  std::vector<SolvedPose> clip = buildTimeline(rig, plan, 0, frames - 1);
  V3 travel = clip.back().root - clip.front().root;
  travel.y = 0;
  std::vector<SolvedPose> timeline;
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
  closeSecondaryLoop(out);
  refresh(rig, out);
  return out;
}

// A one-shot clip: frames 0..frames-1 of the plan, with the plan's own
// earlier frames (from lead) run through the simulation first.
std::vector<SolvedPose> buildOneShot(const Rig& rig, const Plan& plan, int frames, int lead) {
  std::vector<SolvedPose> timeline = buildTimeline(rig, plan, -lead, frames - 1);
  simulateSecondary(rig, timeline, plan.fps, 25);
  std::vector<SolvedPose> out(timeline.end() - frames, timeline.end());
  refresh(rig, out);
  return out;
}

double bumpWindow(double t, double centre, double halfWidth);

// A one-shot whose root height is pinned at its first and/or last frame to
// the clip it joins: a ramped offset is folded into the plan before the legs
// are solved, so the feet stay where they were planted.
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

double bumpWindow(double t, double centre, double halfWidth) {
  const double x = (t - centre) / halfWidth;
  return std::fabs(x) >= 1 ? 0.0 : 0.5 * (1 + std::cos(M_PI * x));
}

// The same plan with every event d frames later.
Plan delayed(const Plan& p, double d) {
  Plan q = p;
  q.root = [f = p.root, d](double t) { return f(t - d); };
  q.yaw = [f = p.yaw, d](double t) { return f(t - d); };
  q.phase = [f = p.phase, d](double t) { return f(t - d); };
  q.style = [f = p.style, d](double t) { return f(t - d); };
  if (p.heightOffset) q.heightOffset = [f = p.heightOffset, d](double t) { return f(t - d); };
  if (p.adjust) q.adjust = [f = p.adjust, d](double t, BodyPose& b) { f(t - d, b); };
  for (FootTrack& track : q.feet)
    for (Stance& s : track.stances) {
      s.plant += d;
      s.lift += d;
    }
  return q;
}

// ---- styles ----

struct Styles {
  Style walk, run, stand;
};

Styles boyStyles(const Rig& r) {
  const double k = (r.thighLength + r.shinLength) / 59.0;
  Styles s;
  Style& w = s.walk;
  w.duty = 0.6; w.strike = 14 * DEG; w.toeOff = 38 * DEG; w.flatAt = 0.14; w.heelOffAt = 0.55;
  w.swingHeight = 4.5 * k; w.stepWidth = 0.7 * r.hipOut; w.toeOut = 6 * DEG; w.plantAt = 0.42;
  w.height = r.hipHeight; w.pelvisYaw = 5 * DEG; w.pelvisRoll = 4 * DEG; w.pelvisTilt = 1.5 * DEG;
  w.lean = 3 * DEG; w.sway = 1.6 * k; w.thoraxCounter = 1.3; w.armSwing = 24 * DEG; w.armLag = 0.05;
  // Elbows a little bent, so that a run can take over without a jump.
  w.armBase = -14 * DEG; w.elbowBase = 32 * DEG; w.elbowSwing = 6 * DEG; w.armAbduct = 7 * DEG;
  w.headNod = 1 * DEG; w.fingers = 0.35;
  Style& n = s.run;
  n.duty = 0.29; n.strike = 5 * DEG; n.toeOff = 35 * DEG; n.flatAt = 0.2; n.heelOffAt = 0.42;
  n.swingHeight = 12 * k; n.stepWidth = 0.45 * r.hipOut; n.toeOut = 4 * DEG; n.plantAt = 0.36;
  n.height = 0.975 * r.hipHeight; n.bob = 2.2 * k; n.pelvisYaw = 7 * DEG; n.pelvisRoll = 5 * DEG;
  n.pelvisTilt = 2 * DEG; n.lean = 9 * DEG; n.sway = 0.8 * k; n.thoraxCounter = 1.5; n.chestLean = 3 * DEG;
  n.armSwing = 38 * DEG; n.armLag = 0.06; n.armBase = -12 * DEG; n.elbowBase = 55 * DEG; n.elbowSwing = 16 * DEG;
  n.armAbduct = 12 * DEG; n.armCross = 10 * DEG; n.headNod = 1.5 * DEG; n.fingers = 0.8;
  s.stand = w;
  return s;
}

Styles girlStyles(const Rig& r) {
  const double k = (r.thighLength + r.shinLength) / 59.0;
  Styles s;
  Style& w = s.walk;
  w.duty = 0.62; w.strike = 12 * DEG; w.toeOff = 35 * DEG; w.flatAt = 0.14; w.heelOffAt = 0.56;
  w.swingHeight = 3.5 * k; w.stepWidth = 0.3 * r.hipOut; w.toeOut = 5 * DEG; w.plantAt = 0.40;
  w.height = r.hipHeight; w.pelvisYaw = 6 * DEG; w.pelvisRoll = 5 * DEG; w.pelvisTilt = 1.5 * DEG;
  w.lean = 1.5 * DEG; w.sway = 1.6 * k; w.thoraxCounter = 1.25; w.armSwing = 20 * DEG; w.armLag = 0.05;
  w.armBase = -4 * DEG; w.elbowBase = 6 * DEG; w.elbowSwing = 12 * DEG; w.armAbduct = 9 * DEG;
  w.headNod = 0.8 * DEG; w.fingers = 0.3;
  Style& n = s.run;
  // Upright with a slight lean, the foot landing not far ahead of the hips,
  // a short stance and a clear flight.
  n.duty = 0.28; n.strike = 6 * DEG; n.toeOff = 35 * DEG; n.flatAt = 0.2; n.heelOffAt = 0.42;
  n.swingHeight = 10 * k; n.stepWidth = 0.35 * r.hipOut; n.toeOut = 4 * DEG; n.plantAt = 0.36;
  n.height = r.hipHeight - 3; n.bob = 1.2 * k; n.pelvisYaw = 7 * DEG; n.pelvisRoll = 5 * DEG;
  n.pelvisTilt = 2 * DEG; n.lean = 6 * DEG; n.sway = 0.8 * k; n.thoraxCounter = 1.4; n.chestLean = 2 * DEG;
  n.armSwing = 38 * DEG; n.armLag = 0.06; n.armBase = -12 * DEG; n.elbowBase = 62 * DEG; n.elbowSwing = 16 * DEG;
  n.armAbduct = 13 * DEG; n.armCross = 10 * DEG; n.headNod = 1.2 * DEG; n.fingers = 0.7;
  Style& st = s.stand;
  st = w;
  st.pelvisYaw = st.pelvisRoll = st.pelvisTilt = st.sway = 0;
  st.armSwing = 0; st.elbowSwing = 0; st.headNod = 0; st.lean = 0.5 * DEG;
  st.elbowBase = 10 * DEG; st.armBase = -3 * DEG; st.height = r.hipHeight;
  return s;
}

// A steady gait whose frame 0 is at the given phase of its cycle.
Plan cyclicPlan(const Style& style, double cycle, double speed, double fps = 25, double phase0 = 0) {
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

// Lowers a loop's root near its seam so that its first frame sits at the
// wanted height; lowering never over-stretches a leg.
std::vector<SolvedPose> buildLoopAtHeight(const Rig& rig, Plan plan, int frames, double height) {
  std::vector<SolvedPose> out = buildLoop(rig, plan, frames);
  double offset = 0;
  for (int i = 0; i < 4 && std::fabs(out[0].root.y - height) > 0.02; ++i) {
    offset += height - out[0].root.y;
    const double period = frames - 1, o = offset;
    plan.heightOffset = [o, period](double t) {
      double x = std::fmod(t, period);
      if (x < 0) x += period;
      return o * (bumpWindow(x, 0, 0.35 * period) + bumpWindow(x, period, 0.35 * period));
    };
    out = buildLoop(rig, plan, frames);
  }
  return out;
}

// A loop raised or lowered as a whole so that its first frame sits at the
// wanted height: every step alike, unlike buildLoopAtHeight.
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

double stanceLength(const Stance& s) { return s.lift - s.plant; }

Stance standingStance(V3 ground, double yaw) {
  Stance s;
  s.plant = -1e6;
  s.lift = 1e6;
  s.ground = ground;
  s.yaw = yaw;
  return s;
}

// ---- the boy ----

struct BoyMotion {
  Styles st;
  double walkSpeed, runSpeed, runCycle = 17, walkCycle = 25;
  // Both loops start just before the left foot lands, the right trailing:
  // there the walk's and the run's legs are most alike.
  double walkPhase0 = 0.92, runPhase0 = 0.84;
  std::vector<SolvedPose> walk, run;
};

std::vector<RawClip> buildBoy(const Rig& rig) {
  BoyMotion m;
  m.st = boyStyles(rig);
  m.walkSpeed = 201.3 / 50.0;
  m.runSpeed = 197.5 / 17.0;
  std::vector<RawClip> clips;

  // Walk: two cycles of 25 frames.
  Plan walk = cyclicPlan(m.st.walk, m.walkCycle, m.walkSpeed, 25, m.walkPhase0);
  walk.adjust = [](double t, BodyPose& p) {
    // A glance that takes both cycles, so the two steps are not copies.
    p.head = p.head * rotY(3 * DEG * std::sin(2 * M_PI * t / 50.0)) * rotX(1 * DEG * std::sin(2 * M_PI * t / 50.0 + 1));
  };
  addCyclicFeet(rig, walk, -200, 150);
  // Run: one cycle of 17 frames. The walk's seam
  // is brought down to the run's height there, so that either can follow
  // the other without a jump.
  Plan run = cyclicPlan(m.st.run, m.runCycle, m.runSpeed, 25, m.runPhase0);
  addCyclicFeet(rig, run, -200, 150);
  m.run = buildLoop(rig, run, 18);
  m.walk = buildLoopAtHeight(rig, walk, 51, m.run[0].root.y);
  clips.push_back(makeClip(BOY_SPECS[0], m.walk, 25));
  clips.push_back(makeClip(BOY_SPECS[1], m.run, 25));

  // Turn-around out of the run and back into it, facing the other way.
  // Played at 0.9 speed: 22.5 frames a second.
  {
    const double fps = 25 * 0.9, scale = 25 / fps;
    const double v = m.runSpeed * scale, cycle = m.runCycle / scale, T = 16;
    const double drift = 0.072 / 0.01, back = -0.122 / 0.01;
    const double c = -back * M_PI / (2 * T);
    Plan p;
    p.fps = fps;
    auto zAt = [=](double t) {
      if (t <= 0) return v * t;
      if (t >= T) return -2 * c * T / M_PI - v * (t - T);
      return v * T / M_PI * std::sin(M_PI * t / T) + c * T / M_PI * (std::cos(M_PI * t / T) - 1);
    };
    p.root = [=](double t) { return V3{drift * smootherstep(t / T), 0, zAt(t)}; };
    p.yaw = [=](double t) { return -M_PI * smootherstep((t - 1) / (T - 4)); };
    // From the run's phase at its first frame, one cycle over the turn.
    const double ph0 = m.runPhase0 - 1;
    p.phase = [=](double t) {
      if (t <= 0) return ph0 + t / cycle;
      if (t >= T) return ph0 + 1 + (t - T) / cycle;
      return ph0 + t / T;
    };
    Style brake = m.st.run;
    brake.duty = 0.36; brake.lean = -2 * DEG; brake.height = m.st.run.height - 6; brake.armSwing = 16 * DEG;
    brake.stepWidth = 0.9 * rig.hipOut; brake.swingHeight = 18; brake.toeOff = 25 * DEG;
    const Style runStyle = m.st.run;
    // Braking over the two steps of the turn, back to the run for the lift-off
    // that ends it.
    p.style = [=](double t) { return blendStyle(runStyle, brake, bumpWindow(t, 0.42 * T, 0.42 * T)); };
    p.adjust = [=](double t, BodyPose& b) {
      // Head and chest lead the turn.
      const double lead = -M_PI * smootherstep((t + 2) / (T - 4)) - (-M_PI * smootherstep((t - 1) / (T - 4)));
      b.head = b.head * rotY(0.6 * lead);
      b.chest = b.chest * rotY(0.3 * lead);
    };
    addCyclicFeet(rig, p, -120, 120);
    const double h = m.run[0].root.y;
    std::vector<SolvedPose> f = buildPinned(rig, p, 17, 60, &h, &h, 4);
    matchStart(rig, f, m.run.back(), 4);
    matchEnd(rig, f, m.run.front(), 2, true);
    clips.push_back(makeClip(BOY_SPECS[2], f, fps));
  }

  // The jump: take-off from the run's left foot, flight, a landing that runs
  // out over the knees, and back into the run. Authored as one sequence and
  // cut into the three clips at frames 23 and 27. Its times count from the
  // left foot's landing before the take-off, which comes `lead` frames into
  // the clip since the run starts before it.
  {
    const double v = m.runSpeed, cycle = m.runCycle, ph0 = m.runPhase0;
    const double lead = (1 - ph0) * cycle, endT = 49 - lead;
    // Forward speed through the sequence (frames, data units per frame).
    const std::vector<std::pair<double, double>> speedKnots = {
        {0, v}, {5, 15}, {18, 15}, {24, 12}, {35, 8.8}, {45, v}, {endT, v}};
    auto speedAt = [speedKnots, v](double t) {
      if (t <= speedKnots.front().first || t >= speedKnots.back().first) return v;
      for (size_t i = 1; i < speedKnots.size(); ++i)
        if (t <= speedKnots[i].first) {
          const double a = speedKnots[i - 1].first, b = speedKnots[i].first;
          return lerpd(speedKnots[i - 1].second, speedKnots[i].second, smoothstep((t - a) / (b - a)));
        }
      return v;
    };
    // Integrated once on a fine grid.
    std::vector<double> zs;
    const double dt = 0.01, from = -200;
    {
      double z = from * v;
      for (double t = from; t <= 300; t += dt) {
        zs.push_back(z);
        z += speedAt(t + 0.5 * dt) * dt;
      }
    }
    auto zAt = [zs, dt, from](double t) {
      const double x = (t - from) / dt;
      const size_t i = std::min(zs.size() - 2, static_cast<size_t>(std::max(0.0, x)));
      return lerpd(zs[i], zs[i + 1], x - static_cast<double>(i));
    };
    const Style runStyle = m.st.run;
    const double runH = runStyle.height, bob = runStyle.bob, duty = runStyle.duty;
    // The run's height by phase, as its loop has it.
    auto nominal = [=](double ph) { return runH - bob * std::cos(4 * M_PI * (ph - 0.5 * duty)); };
    const double shift = m.run[0].root.y - nominal(ph0);
    auto runHeight = [=](double ph) { return nominal(ph) + shift; };
    auto runSlope = [=](double ph) { return (nominal(ph + 1e-4) - nominal(ph - 1e-4)) / 2e-4 / cycle; };
    const double g = 981.0 / (25.0 * 25.0);
    const double takeOffH = 0.99 * rig.hipHeight + 3, landH = 0.93 * rig.hipHeight;
    const double flight = 14;  // frames 5..19
    const double vy = (landH - takeOffH) / flight + 0.5 * g * flight;
    const double vLand = vy - g * flight;
    const double h0 = runHeight(0), hEnd = runHeight(ph0), recover = endT - 27;
    auto heightAt = [=](double t) {
      if (t <= 0) return runHeight(t / cycle);
      if (t <= 5) return hermite(h0, runSlope(0) * 5, takeOffH, vy * 5, t / 5);
      if (t <= 19) return takeOffH + vy * (t - 5) - 0.5 * g * (t - 5) * (t - 5);
      if (t <= 23.5) return hermite(landH, vLand * 4.5, 0.52 * rig.hipHeight, 0, (t - 19) / 4.5);
      if (t <= 27) return hermite(0.52 * rig.hipHeight, 0, 0.6 * rig.hipHeight, 1.5 * 3.5, (t - 23.5) / 3.5);
      if (t <= endT)
        return hermite(0.6 * rig.hipHeight, 1.5 * recover, hEnd, runSlope(ph0) * recover, (t - 27) / recover);
      return runHeight(ph0 + (t - endT) / cycle);
    };
    Plan p;
    p.root = [zAt](double t) { return V3{0, 0, zAt(t)}; };
    p.yaw = [](double) { return 0.0; };
    // Phase: the run's until take-off, a slow drift through the flight, the
    // landing's long steps quickening back into the run's cadence.
    const double r1 = 1.0 / cycle, r0 = 2 * (0.5 + ph0) / (endT - 19) - r1;
    p.phase = [=](double t) {
      if (t <= 5) return t / cycle;
      if (t <= 19) return lerpd(5 / cycle, 0.5, smoothstep((t - 5) / 14));
      if (t <= endT) {
        const double x = t - 19;
        return 0.5 + r0 * x + 0.5 * (r1 - r0) * x * x / (endT - 19);
      }
      return 1 + ph0 + (t - endT) / cycle;
    };
    Style landStyle = runStyle;
    landStyle.duty = 0.32; landStyle.lean = 20 * DEG; landStyle.armSwing = 22 * DEG; landStyle.armBase = 30 * DEG;
    landStyle.stepWidth = 0.8 * rig.hipOut; landStyle.swingHeight = 14; landStyle.strike = 8 * DEG;
    landStyle.height = 0; landStyle.bob = 0;
    Style runFlat = runStyle;
    runFlat.height = 0;
    runFlat.bob = 0;
    p.style = [=](double t) {
      if (t < 17) return runFlat;
      return blendStyle(runFlat, landStyle, t < 23 ? smoothstep((t - 17) / 6) : 1 - smoothstep((t - 30) / 16));
    };
    p.heightOffset = heightAt;
    p.adjust = [=](double t, BodyPose& b) {
      // Take-off: both arms drive up; in flight they open for balance and
      // the trunk leans in; at the landing they reach forward.
      const double up = smoothstep((t - 1) / 4) * (1 - smoothstep((t - 14) / 8));
      for (int side = 0; side < 2; ++side) {
        ArmPose& a = b.arm[side];
        a.flex = lerpd(a.flex, 70 * DEG, up);
        a.abduct = lerpd(a.abduct, 35 * DEG, up);
        a.elbow = lerpd(a.elbow, 45 * DEG, up);
      }
      const double tuck = bumpWindow(t, 12, 8);
      b.spine = b.spine * rotX(8 * DEG * tuck);
      b.pelvis = b.pelvis * rotX(-4 * DEG * tuck);
    };
    // Feet: the run's before the take-off; the left takes off at frame 6;
    // the right, swung up as the free leg, lands first at 19; from there
    // the landing's steps.
    for (int side = 0; side < 2; ++side) {
      FootTrack all;
      addCyclicStances(rig, p, side, -120, 120, &all);
      for (const Stance& s : all.stances) {
        if (s.plant < -1 || s.plant > 18.5) p.feet[side].stances.push_back(s);
        else if (side == 0 && std::fabs(s.plant) < 0.5) {
          // A short, springy take-off: the body is already flying over it.
          Stance take = s;
          take.lift = 4;
          take.toeOff = 40 * DEG;
          take.heelOffAt = 0.4;
          take.swingHeight = 10;
          p.feet[side].stances.push_back(take);
        }
      }
      std::sort(p.feet[side].stances.begin(), p.feet[side].stances.end(),
                [](const Stance& a, const Stance& b) { return a.plant < b.plant; });
    }
    for (Stance& s : p.feet[1].stances) {
      if (s.lift > -3 && s.lift < 0) s.swingHeight = 40;  // the free knee drives up
      // The first foot down only catches the body, which runs on over it:
      // held longer, the ankle would fold past its range.
      if (s.plant > 18.5 && s.plant < 19.5) {
        s.lift = std::min(s.lift, s.plant + 5.5);
        s.heelOffAt = 0.1;
        s.toeOff = 65 * DEG;
      }
    }
    p.smoothRadius = 1;
    // In flight the landing foot comes down ahead of the body: it reaches
    // for the ground and must not pull the hips to it.
    p.lowFeetHold = false;
    std::vector<SolvedPose> seq = buildOneShot(rig, delayed(p, lead), 50, 60);
    matchStart(rig, seq, m.run.back(), 4);
    matchEnd(rig, seq, m.run.front(), 4, false);
    clips.push_back(makeClip(BOY_SPECS[3], std::vector<SolvedPose>(seq.begin(), seq.begin() + 24), 25));
    clips.push_back(makeClip(BOY_SPECS[4], std::vector<SolvedPose>(seq.begin() + 23, seq.begin() + 28), 25));
    clips.push_back(makeClip(BOY_SPECS[5], std::vector<SolvedPose>(seq.begin() + 27, seq.end()), 25));
  }
  return clips;
}

// ---- the girl ----

struct StandPose {
  V3 root;
  Stance left, right;
};

std::vector<RawClip> buildGirl(const Rig& rig) {
  const Styles st = girlStyles(rig);
  const double walkCycle = 32, walkSpeed = 110.0 / 32.0;
  const double runCycle = 20, runSpeed = 193.0 / 20.0;
  const double stopTravel = 10.1;
  // The walk starts as the left leg swings past the planted right and the
  // arms pass the body: there it is nearest the standing pose.
  const double walkPhase0 = 0.9;
  std::vector<RawClip> clips;

  Plan walk = cyclicPlan(st.walk, walkCycle, walkSpeed, 25, walkPhase0);
  addCyclicFeet(rig, walk, -300, 200);
  const std::vector<SolvedPose> walkFrames = buildLoop(rig, walk, 33);

  // Standing: the left foot where the walk's stop leaves it, forward and in;
  // the weight on the right leg, hips over it.
  StandPose stand;
  {
    const Stance l0 = cyclicStance(rig, cyclicPlan(st.walk, walkCycle, walkSpeed), 0, 0);
    stand.root = {0.25 * rig.hipOut, 0, 0};
    stand.left = standingStance(l0.ground - V3{0, 0, stopTravel}, l0.yaw);
    stand.right = standingStance({0.85 * rig.hipOut, 0, -0.04 * rig.legReach}, 12 * DEG);
  }
  auto standPlan = [&](double) {
    Plan p;
    p.root = [r = stand.root](double) { return r; };
    p.yaw = [](double) { return 0.0; };
    p.phase = [](double) { return 0.0; };
    p.style = [s = st.stand](double) { return s; };
    p.feet[0].stances = {stand.left};
    p.feet[1].stances = {stand.right};
    return p;
  };
  // Weight on the right: its hip hikes, the trunk leans back over it.
  auto standBase = [](double, BodyPose& b) {
    b.pelvis = b.pelvis * rotZ(2.5 * DEG);
    b.spine = b.spine * rotZ(-1.5 * DEG);
    b.chest = b.chest * rotZ(-1.0 * DEG);
    b.head = b.head * rotZ(0.5 * DEG);
  };

  // Stand: breathing, a slow sway of the weight, small looks; 249 frames a loop.
  Plan standLoop = standPlan(0);
  standLoop.adjust = [standBase, rig](double t, BodyPose& b) {
    standBase(t, b);
    const double period = 249;
    const double breath = 0.5 - 0.5 * std::cos(2 * M_PI * 3 * t / period);
    const double sway = std::sin(2 * M_PI * t / period);
    b.chest = b.chest * rotX(-1.2 * DEG * breath);
    b.spine = b.spine * rotX(-0.4 * DEG * breath);
    for (ArmPose& a : b.arm) {
      a.clavicleUp += 1.5 * DEG * breath;
      a.abduct += 1.0 * DEG * breath;
    }
    b.root.x += 0.9 * sway;
    b.root.y += -0.3 * (1 - std::cos(2 * M_PI * 2 * t / period));
    b.pelvis = b.pelvis * rotZ(1.2 * DEG * sway);
    b.head = b.head * rotY(4 * DEG * std::sin(2 * M_PI * 2 * t / period + 0.7)) *
             rotX(1.5 * DEG * std::sin(2 * M_PI * 3 * t / period + 2.0));
    (void)rig;
  };
  // Standing settles to the height at which the walk sets off.
  const std::vector<SolvedPose> standFrames = buildLoopAtHeight(rig, standLoop, 250, walkFrames.front().root.y);
  const SolvedPose& standPose = standFrames.front();

  Plan run = cyclicPlan(st.run, runCycle, runSpeed);
  addCyclicFeet(rig, run, -300, 200);
  // The stance is short: a wide smoothing of the hips' lowering would hold
  // them down through the flight as well.
  run.smoothRadius = 2;
  const std::vector<SolvedPose> runFrames = buildLoopRaised(rig, run, 21, standPose.root.y - 3.5);

  clips.push_back(makeClip(GIRL_SPECS[0], walkFrames, 25));
  clips.push_back(makeClip(GIRL_SPECS[1], runFrames, 25));
  clips.push_back(makeClip(GIRL_SPECS[2], standFrames, 25));

  // Walk, slowing: two cycles over 54 frames, the first at the walk's pace,
  // the steps shortening after; it ends where the walk's cycle starts.
  const double slowEnd = 54, slowSpeed = 0.62 * walkSpeed;
  Plan slowing;
  std::vector<SolvedPose> slowingFrames;
  {
    Plan p = walk;
    const double v0 = walkSpeed, vEnd = slowSpeed, T = slowEnd;
    auto speed = [=](double t) {
      if (t <= 24) return v0;
      if (t >= T) return vEnd;
      return lerpd(v0, vEnd, smoothstep((t - 24) / (T - 24)));
    };
    std::vector<double> zs;
    double z = 0;
    for (int i = 0; i <= 4000; ++i) {
      zs.push_back(z);
      z += speed(i * 0.02 + 0.01) * 0.02;
    }
    p.root = [=](double t) {
      if (t <= 0) return V3{0, 0, v0 * t};
      if (t >= 80) return V3{0, 0, zs.back() + vEnd * (t - 80)};
      const double x = t / 0.02;
      const size_t i = std::min(zs.size() - 2, static_cast<size_t>(x));
      return V3{0, 0, lerpd(zs[i], zs[i + 1], x - static_cast<double>(i))};
    };
    // Cadence eases from the walk's to a brisker short-stepped one.
    const double r0 = 1 / walkCycle, r1 = 2 * 2 / T - r0;
    p.phase = [=](double t) {
      if (t <= 0) return walkPhase0 + t * r0;
      if (t >= T) return walkPhase0 + 2 + (t - T) * r1;
      return walkPhase0 + r0 * t + 0.5 * (r1 - r0) * t * t / T;
    };
    const Style w = st.walk;
    Style slow = w;
    slow.pelvisYaw *= 0.6; slow.armSwing *= 0.5; slow.sway *= 0.7; slow.toeOff = 25 * DEG; slow.strike = 8 * DEG;
    p.style = [=](double t) { return blendStyle(w, slow, smoothstep((t - 20) / 34)); };
    addCyclicFeet(rig, p, -300, 200);
    const double h = walkFrames.front().root.y;
    p.smoothRadius = 2;
    std::vector<SolvedPose> f = buildPinned(rig, p, 55, 100, &h, &h, 8);
    slowing = p;
    slowingFrames = f;
    clips.push_back(makeClip(GIRL_SPECS[3], f, 25));
  }

  // Stop: from where the slowing walk ends, the left leg swinging through.
  // It lands a little longer than the slowing stride would put it, the body
  // brakes over it, the right closes up beside it and the body settles.
  {
    const double travel = 7.0;
    // The slowing walk's plan, moved so that its last frame is frame 0 here.
    const Plan from = delayed(slowing, -slowEnd);
    const V3 origin = from.root(0);
    const double v0 = slowSpeed, T = 4 * travel / v0;
    Plan p = from;
    p.root = [=](double t) {
      if (t <= 0) return from.root(t) - origin;
      const double x = std::min(t, T);
      const double z = v0 * T / 4 * (1 - std::pow(1 - x / T, 4));
      const double side = stand.root.x * smoothstep((t - 1) / 14);
      return V3{side, 0, z};
    };
    // The cadence keeps on while the style settles to standing.
    const double ph0 = from.phase(0), rate = from.phase(0.5) - from.phase(-0.5);
    p.phase = [=](double t) { return t <= 0 ? from.phase(t) : ph0 + rate * t; };
    const Style w = from.style(0), s = st.stand;
    p.style = [=](double t) { return t <= 0 ? w : blendStyle(w, s, smoothstep(t / 16)); };
    p.feet[0].stances.clear();
    p.feet[1].stances.clear();
    for (int side = 0; side < 2; ++side)
      for (Stance k : from.feet[side].stances)
        if (k.plant < 0) {
          k.ground = k.ground - V3{origin.x, 0, origin.z};
          p.feet[side].stances.push_back(k);
        }
    // The left lands where the standing pose has it.
    Stance last = stand.left;
    last.ground = stand.left.ground + V3{0, 0, travel};
    last.plant = (1 - (ph0 - std::floor(ph0))) / rate + 1.5;
    last.strike = 8 * DEG;
    last.flatAt = 0.1;
    p.feet[0].stances.push_back(last);
    Stance closing = stand.right;
    closing.ground = stand.right.ground + V3{0, 0, travel};
    closing.plant = 13;
    closing.strike = 6 * DEG;
    closing.flatAt = 0.0;
    p.feet[1].stances.back().swingHeight = 4;
    p.feet[1].stances.back().lift = std::min(p.feet[1].stances.back().lift, 6.0);
    p.feet[1].stances.push_back(closing);
    p.adjust = [=](double t, BodyPose& b) {
      if (from.adjust) from.adjust(t, b);
      BodyPose settled = b;
      standBase(t, settled);
      const double w2 = smoothstep((t - 4) / 14);
      b.pelvis = slerp(b.pelvis, settled.pelvis, w2);
      b.spine = slerp(b.spine, settled.spine, w2);
      b.chest = slerp(b.chest, settled.chest, w2);
      // A small dip as the weight comes to rest.
      b.root.y -= 1.2 * bumpWindow(t, 9, 7);
    };
    const double h0 = slowingFrames.back().root.y, h1 = standPose.root.y;
    std::vector<SolvedPose> f = buildPinned(rig, p, 24, 100, &h0, &h1, 8);
    matchStart(rig, f, slowingFrames.back(), 4);
    clips.push_back(makeClip(GIRL_SPECS[4], f, 25));
  }

  // Start running: the weight tips forward, the right foot pushes off
  // first, and the left lands at frame 15 as the run's does at its start.
  {
    const double T = 15, v = runSpeed;
    Plan p;
    p.root = [=](double t) {
      if (t <= 0) return stand.root;
      if (t >= T) return stand.root + V3{-stand.root.x, 0, v * T * 2 / 3 + v * (t - T)};
      const double x = t / T;
      return stand.root + V3{-stand.root.x * smoothstep(x), 0, v * T * (x * x - x * x * x / 3)};
    };
    p.yaw = [](double) { return 0.0; };
    p.phase = [=](double t) { return (t - T) / runCycle; };
    const Style s0 = st.stand, s1 = st.run;
    Style runFlat = s1;
    p.style = [=](double t) { return blendStyle(s0, runFlat, smoothstep(t / 12)); };
    const double standH = standPose.root.y, runH = runFrames.front().root.y;
    p.heightOffset = [=](double t) {
      // Style heights blend; this adds the dip of the push-off.
      return -3 * bumpWindow(t, 3, 4) + 0 * (standH + runH);
    };
    // The steps that reach into the run are the run's own (its duty, swing
    // height and width), so that the last frame is the run's first pose.
    Plan asRun = p;
    asRun.style = [s1](double) { return s1; };
    FootTrack runFeet[2];
    for (int side = 0; side < 2; ++side) addCyclicStances(rig, asRun, side, -200, 200, &runFeet[side]);
    Stance l = stand.left, r = stand.right;
    l.lift = 6.5;
    l.toeOff = 40 * DEG;
    l.heelOffAt = 0.0;
    l.plant = -20;
    l.swingHeight = 18;
    r.lift = 1.5;
    r.toeOff = 25 * DEG;
    r.heelOffAt = 0.0;
    r.plant = -20;
    r.swingHeight = 8;
    // The heels are down until the clip starts, as they are when standing.
    l.heelOffAt = -l.plant / (l.lift - l.plant);
    r.heelOffAt = -r.plant / (r.lift - r.plant);
    p.feet[0].stances = {l};
    p.feet[1].stances = {r};
    for (const Stance& s : runFeet[0].stances)
      if (s.plant > T - 1) p.feet[0].stances.push_back(s);
    for (const Stance& s : runFeet[1].stances)
      if (s.plant > 3) p.feet[1].stances.push_back(s);
    p.adjust = [=](double t, BodyPose& b) {
      // Lean into the start before the feet move.
      b.pelvis = rotX(6 * DEG * bumpWindow(t, 5, 7)) * b.pelvis;
      BodyPose settled = b;
      standBase(t, settled);
      const double w = 1 - smoothstep(t / 6);
      b.pelvis = slerp(b.pelvis, settled.pelvis, w);
    };
    const double h0 = standPose.root.y, h1 = runFrames.front().root.y;
    std::vector<SolvedPose> f = buildPinned(rig, p, 16, 60, &h0, &h1, 5);
    // It sets off from the standing pose itself.
    matchStart(rig, f, standPose, 6);
    clips.push_back(makeClip(GIRL_SPECS[5], f, 25));
  }

  // Stop running: braking steps, the right foot closing behind the left,
  // then the body settles onto the standing pose.
  {
    const double v = runSpeed, T = 3 * 62.0 / v;
    const double travel = v * T / 3;
    Plan p;
    p.root = [=](double t) {
      if (t <= 0) return V3{0, 0, v * t};
      const double x = std::min(t, T) / T;
      return V3{stand.root.x * smoothstep((t - 8) / 20), 0, v * T * (1 - std::pow(1 - x, 3)) / 3};
    };
    p.yaw = [](double) { return 0.0; };
    p.phase = [=](double t) { return t / runCycle; };
    const Style r = st.run, w = st.walk, s = st.stand;
    p.style = [=](double t) {
      if (t < 12) return blendStyle(r, w, smoothstep(t / 12));
      return blendStyle(w, s, smoothstep((t - 12) / 14));
    };
    const double standH = standPose.root.y;
    p.heightOffset = [=](double t) { return 0 * standH - 2.0 * bumpWindow(t, 14, 10); };
    FootTrack runFeet[2];
    for (int side = 0; side < 2; ++side) addCyclicStances(rig, run, side, -200, 10, &runFeet[side]);
    for (const Stance& s0 : runFeet[0].stances)
      if (s0.plant < -1) p.feet[0].stances.push_back(s0);
    for (const Stance& s1 : runFeet[1].stances)
      if (s1.plant < -1) p.feet[1].stances.push_back(s1);
    const V3 end{0, 0, travel};
    Stance l0 = cyclicStance(rig, run, 0, 0);
    l0.lift = 8.5;
    l0.toeOff = 25 * DEG;
    l0.swingHeight = 9;
    Stance r1 = stand.right;
    r1.ground = V3{stand.right.ground.x, 0, end.z - 12};
    r1.plant = 10;
    r1.lift = 22;
    r1.strike = 8 * DEG;
    r1.toeOff = 10 * DEG;
    r1.heelOffAt = 0.8;
    r1.swingHeight = 3;
    Stance l2 = stand.left;
    l2.ground = stand.left.ground + end;
    l2.plant = 16.5;
    l2.strike = 6 * DEG;
    Stance r3 = stand.right;
    r3.ground = stand.right.ground + end;
    r3.plant = 27;
    p.feet[0].stances.push_back(l0);
    p.feet[0].stances.push_back(l2);
    p.feet[1].stances.push_back(r1);
    p.feet[1].stances.push_back(r3);
    p.adjust = [=](double t, BodyPose& b) {
      BodyPose settled = b;
      standBase(t, settled);
      const double w2 = smoothstep((t - 18) / 16);
      b.pelvis = slerp(b.pelvis, settled.pelvis, w2);
      b.spine = slerp(b.spine, settled.spine, w2);
      b.chest = slerp(b.chest, settled.chest, w2);
      // Leaning back to brake, then upright.
      b.spine = b.spine * rotX(-5 * DEG * bumpWindow(t, 9, 9));
    };
    const double h0 = runFrames.front().root.y, h1 = standPose.root.y;
    std::vector<SolvedPose> f = buildPinned(rig, p, 43, 60, &h0, &h1, 8);
    matchStart(rig, f, runFrames.back(), 4);
    clips.push_back(makeClip(GIRL_SPECS[6], f, 25));
  }

  // Turn-arounds on the spot: the head leads, the feet step around, and the
  // clip ends on the standing pose facing back. A turns to her left, B to
  // her right.
  for (int which = 0; which < 2; ++which) {
    const ClipSpec& spec = GIRL_SPECS[7 + which];
    const double dir = which == 0 ? -1.0 : 1.0;
    const V3 travel{-spec.travel[0] / 0.01, 0, spec.travel[2] / 0.01};
    const double t0 = 4, t1 = 35;
    auto yawAt = [=](double t) { return dir * M_PI * smootherstep((t - t0) / (t1 - t0)); };
    Plan p;
    p.root = [=](double t) {
      const double x = smootherstep((t - t0) / (t1 - t0));
      const V3 startRoot = stand.root;
      const V3 endRoot = startRoot + travel;
      return lerp(startRoot, endRoot, x);
    };
    p.yaw = yawAt;
    p.phase = [](double) { return 0.0; };
    Style s = st.stand;
    p.style = [s](double) { return s; };
    // Every step puts the foot where the standing pose has it, about the
    // hips as they are then, turned as the body is then.
    auto placed = [&](const Stance& base, double plant, double lift, double t) {
      Stance out = base;
      const V3 root = p.root(t);
      const double yaw = yawAt(t);
      out.ground = V3{root.x, 0, root.z} + rotate(rotY(yaw), base.ground - stand.root);
      out.ground.y = 0;
      out.yaw = base.yaw + yaw;
      out.plant = plant;
      out.lift = lift;
      out.strike = 4 * DEG;
      out.toeOff = 12 * DEG;
      out.flatAt = 0.3;
      out.heelOffAt = 0.75;
      out.swingHeight = 4;
      return out;
    };
    const Stance& lead = which == 0 ? stand.left : stand.right;
    const Stance& trail = which == 0 ? stand.right : stand.left;
    const int leadSide = which == 0 ? 0 : 1;
    Stance a0 = placed(lead, -1e6, 7, 0), a1 = placed(lead, 14, 24, 17), a2 = placed(lead, 31, 1e6, 40);
    Stance b0 = placed(trail, -1e6, 15, 0), b1 = placed(trail, 22, 31, 26), b2 = placed(trail, 37, 1e6, 40);
    a0.toeOff = b0.toeOff = 10 * DEG;
    p.feet[leadSide].stances = {a0, a1, a2};
    p.feet[1 - leadSide].stances = {b0, b1, b2};
    p.adjust = [=](double t, BodyPose& b) {
      standBase(t, b);
      // Head and shoulders lead the hips into the turn.
      const double head = yawAt(t + 5) - yawAt(t), chest = yawAt(t + 2) - yawAt(t);
      b.head = b.head * rotY(0.7 * head);
      b.neck = b.neck * rotY(0.3 * head);
      b.chest = b.chest * rotY(0.6 * chest);
      b.root.y -= 1.5 * bumpWindow(t, 20, 16);
      for (ArmPose& a : b.arm) {
        a.elbow += 10 * DEG * bumpWindow(t, 20, 16);
        a.abduct += 4 * DEG * bumpWindow(t, 20, 16);
      }
    };
    const double h = standPose.root.y;
    std::vector<SolvedPose> f = buildPinned(rig, p, 40, 40, &h, &h, 6);
    clips.push_back(makeClip(spec, f, 25));
  }

  // Idle A: looking around, first over the left shoulder, then the right,
  // the weight following the look.
  {
    Plan p = standPlan(0);
    p.adjust = [=](double t, BodyPose& b) {
      standBase(t, b);
      auto hold = [](double t, double a, double b, double c, double d) {
        return smoothstep((t - a) / (b - a)) * (1 - smoothstep((t - c) / (d - c)));
      };
      const double left = hold(t, 12, 34, 52, 70), right = hold(t, 72, 94, 112, 132);
      const double look = -left + right;  // negative turns to her left
      b.head = b.head * rotY(38 * DEG * look) * rotX(-4 * DEG * (left + right));
      b.neck = b.neck * rotY(12 * DEG * look);
      b.chest = b.chest * rotY(10 * DEG * look);
      b.spine = b.spine * rotY(5 * DEG * look);
      b.pelvis = rotY(3 * DEG * look) * b.pelvis;
      b.root.x += -1.2 * left + 1.0 * right;
      // A hand comes to rest on the hip while she looks right.
      const double hand = hold(t, 70, 90, 118, 140);
      ArmPose& a = b.arm[1];
      a.abduct = lerpd(a.abduct, 38 * DEG, hand);
      a.elbow = lerpd(a.elbow, 100 * DEG, hand);
      a.flex = lerpd(a.flex, -18 * DEG, hand);
      a.twist = lerpd(a.twist, -40 * DEG, hand);
      a.wristFlex = lerpd(a.wristFlex, -20 * DEG, hand);
      // Breathing, as when standing.
      const double breath = 0.5 - 0.5 * std::cos(2 * M_PI * 2 * t / 149);
      b.chest = b.chest * rotX(-1.0 * DEG * breath);
    };
    const double h = standPose.root.y;
    std::vector<SolvedPose> f = buildPinned(rig, p, 150, 40, &h, &h, 6);
    clips.push_back(makeClip(GIRL_SPECS[9], f, 25));
  }

  // Idle B: a long stretch with the arms overhead and onto the toes, then
  // she smooths her hair at the back, then shifts from foot to foot.
  {
    Plan p = standPlan(0);
    auto hold = [](double t, double a, double b, double c, double d) {
      return smoothstep((t - a) / (b - a)) * (1 - smoothstep((t - c) / (d - c)));
    };
    const double rise = 0.45 * rig.footLength * std::sin(12 * DEG);
    p.heightOffset = [=](double t) { return rise * hold(t, 40, 70, 100, 125) * 0.9; };
    // On the toes during the stretch: the heels rise about the balls.
    for (int side = 0; side < 2; ++side) {
      Stance s = side == 0 ? stand.left : stand.right;
      Stance a = s, b = s;
      a.plant = -1e6;
      a.lift = 1e6;
      p.feet[side].stances = {a};
      (void)b;
    }
    p.adjust = [=](double t, BodyPose& b) {
      standBase(t, b);
      const double up = hold(t, 20, 60, 110, 145);
      const double toes = hold(t, 40, 70, 100, 125);
      for (int side = 0; side < 2; ++side) {
        ArmPose& a = b.arm[side];
        // Overhead the arm is near its limit: the clavicles lift it the rest.
        a.flex = lerpd(a.flex, 150 * DEG, up);
        a.abduct = lerpd(a.abduct, 12 * DEG, up);
        a.elbow = lerpd(a.elbow, 18 * DEG, up);
        a.twist = lerpd(a.twist, 55 * DEG, up);
        a.wristFlex = lerpd(a.wristFlex, -30 * DEG, up);
        a.fingers = lerpd(a.fingers, 0.1, up);
        a.clavicleUp += 20 * DEG * up;
        // The feet: heels up about the balls while on the toes.
        LegPose& leg = b.leg[side];
        const Stance& s = side == 0 ? stand.left : stand.right;
        const double pitch = 12 * DEG * toes;
        const QD turn = rotY(s.yaw);
        const V3 flatAnkle = s.ground + V3{0, rig.ankleHeight, 0};
        const V3 ball = flatAnkle + rotate(turn, rig.ballFromAnkle);
        leg.ankle = ball - rotate(turn * rotX(pitch), rig.ballFromAnkle);
        leg.foot = turn * rotX(pitch) * rig.bindWorld[FOOT_R];
        leg.toe = -pitch;
        leg.contact = pitch > 0.2 * DEG ? CONTACT_BALL : (CONTACT_BALL | CONTACT_HEEL);
      }
      b.spine = b.spine * rotX(-6 * DEG * up);
      b.chest = b.chest * rotX(-5 * DEG * up);
      b.head = b.head * rotX(-10 * DEG * up);
      // Hair: the right hand goes to the back of the head and smooths down.
      const double hair = hold(t, 165, 195, 245, 275);
      const double stroke = hold(t, 205, 220, 232, 245);
      ArmPose& r = b.arm[1];
      r.flex = lerpd(r.flex, (115 - 25 * stroke) * DEG, hair);
      r.abduct = lerpd(r.abduct, (55 - 10 * stroke) * DEG, hair);
      r.elbow = lerpd(r.elbow, (135 - 25 * stroke) * DEG, hair);
      r.twist = lerpd(r.twist, 50 * DEG, hair);
      r.wristFlex = lerpd(r.wristFlex, 25 * DEG, hair);
      r.fingers = lerpd(r.fingers, 0.15, hair);
      b.head = b.head * rotZ(-8 * DEG * hair) * rotX(6 * DEG * hair);
      b.neck = b.neck * rotZ(-4 * DEG * hair);
      // Foot to foot: the weight goes left, back to the right, twice.
      const double shift = hold(t, 285, 300, 312, 327) + hold(t, 330, 342, 350, 362);
      b.root.x += -2.2 * shift;
      b.pelvis = b.pelvis * rotZ(-4.5 * DEG * shift);
      b.spine = b.spine * rotZ(2.5 * DEG * shift);
      b.head = b.head * rotZ(1.5 * DEG * shift);
      const double breath = 0.5 - 0.5 * std::cos(2 * M_PI * 5 * t / 369);
      b.chest = b.chest * rotX(-1.0 * DEG * breath);
    };
    const double h = standPose.root.y;
    std::vector<SolvedPose> f = buildPinned(rig, p, 370, 40, &h, &h, 6);
    clips.push_back(makeClip(GIRL_SPECS[10], f, 25));
  }
  (void)stanceLength;
  // In spec order.
  std::vector<RawClip> ordered;
  for (const ClipSpec& s : GIRL_SPECS)
    for (RawClip& c : clips)
      if (c.name == s.name) ordered.push_back(std::move(c));
  return ordered;
}

}  // namespace

const std::vector<ClipSpec>& clipSpecs(Character c) { return c == Character::BOY ? BOY_SPECS : GIRL_SPECS; }
const std::vector<JoinSpec>& joinSpecs(Character c) { return c == Character::BOY ? BOY_JOINS : GIRL_JOINS; }

const ClipSpec* findSpec(Character c, Role role) {
  for (const ClipSpec& s : clipSpecs(c))
    if (s.role == role) return &s;
  return nullptr;
}

std::vector<RawClip> buildClips(const Rig& rig) {
  return rig.skeleton.character == Character::BOY ? buildBoy(rig) : buildGirl(rig);
}
