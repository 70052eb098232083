// The girl's clips: walk, run and stand loops, the starts and stops
// between them, turn-arounds on the spot and two idles.
#include <algorithm>
#include <cmath>

#include "motion/clip_authoring.h"

namespace {

constexpr double WALK_CYCLE = 32, WALK_SPEED = 110.0 / 32.0;
constexpr double RUN_CYCLE = 20, RUN_SPEED = 193.0 / 20.0;
constexpr double STOP_TRAVEL = 10.1;
// The walk starts as the left leg swings past the planted right and the
// arms pass the body: there it is nearest the standing pose.
constexpr double WALK_PHASE0 = 0.9;
// The slowing walk's length and its pace at the end.
constexpr double SLOW_END = 54, SLOW_SPEED = 0.62 * WALK_SPEED;

Styles girlStyles(const Rig& r) {
  const double k = (r.thighLength + r.shinLength) / 59.0;
  Styles s;
  Style& w = s.walk;
  w.duty = 0.62;
  w.strike = 12 * DEG;
  w.toeOff = 35 * DEG;
  w.flatAt = 0.14;
  w.heelOffAt = 0.56;
  // The swing foot lifts clear enough to read from the front and back.
  w.swingHeight = 4 * k;
  w.stepWidth = 0.3 * r.hipOut;
  w.toeOut = 5 * DEG;
  w.plantAt = 0.40;
  w.height = r.hipHeight;
  w.pelvisYaw = 6 * DEG;
  w.pelvisRoll = 5 * DEG;
  w.pelvisTilt = 1.5 * DEG;
  w.lean = 1.5 * DEG;
  w.chestLean = 4 * DEG;
  // The weight shifts over the standing leg, the shoulders tilting against
  // the hips.
  w.sway = 1.8 * k;
  w.thoraxCounter = 1.25;
  w.shoulderCounter = 1.5;
  w.armSwing = 20 * DEG;
  w.armLag = 0.05;
  w.armBase = -4 * DEG;
  w.elbowBase = 6 * DEG;
  w.elbowSwing = 12 * DEG;
  w.armAbduct = 9 * DEG;
  // Seen from the front the hands come in across the body and go out again.
  w.armCross = 12 * DEG;
  w.armOut = 10 * DEG;
  w.headNod = 0.8 * DEG;
  // Her head is modelled bowed, the face turned down: every clip carries it
  // raised until the line from the back of the skull to the chin is level
  // (raised further, the face tips up to the sky).
  w.headPitch = -8.5 * DEG;
  // Her head leans and turns a little with her steps, which swings the
  // ponytail across her back.
  w.headRoll = 4 * DEG;
  w.headYaw = 3 * DEG;
  w.headLag = 0.05;
  w.fingers = 0.3;
  Style& n = s.run;
  // Upright with a slight lean, the foot landing not far ahead of the hips,
  // a short stance and a clear flight.
  n.duty = 0.28;
  n.strike = 6 * DEG;
  n.toeOff = 35 * DEG;
  n.flatAt = 0.2;
  n.heelOffAt = 0.42;
  // The swing foot lifts clear enough to read from the front and back.
  n.swingHeight = 11.5 * k;
  n.stepWidth = 0.35 * r.hipOut;
  n.toeOut = 4 * DEG;
  // The foot comes down nearer under the hips, so that it is further
  // behind them at the push-off and the leg straightens more there.
  n.plantAt = 0.25;
  n.height = r.hipHeight - 3;
  n.bob = 1.2 * k;
  n.pelvisYaw = 7 * DEG;
  n.pelvisRoll = 5 * DEG;
  n.pelvisTilt = 2 * DEG;
  n.lean = 15 * DEG;
  n.sway = 0.8 * k;
  n.thoraxCounter = 1.4;
  n.chestLean = 10 * DEG;
  n.armSwing = 42 * DEG;
  n.armLag = 0.06;
  // The arms pump from the shoulder: the elbow opens as it drives back
  // behind the hip, never lifted there like a wing, and closes as the hand
  // comes up in front, never carried level palm up; the palms face the
  // body and the hands are loosely closed. The elbows are carried a little
  // out and the palms not turned fully in, so that at the low point of the
  // swing the hands pass beside the hips and thighs rather than into them.
  n.armBase = -10 * DEG;
  n.elbowBase = 60 * DEG;
  n.elbowSwing = 27 * DEG;
  n.elbowPeak = 1.5;
  n.armTwist = -0.05;
  n.armAbduct = 7 * DEG;
  n.armCross = 2 * DEG;
  n.headNod = 1.2 * DEG;
  n.headPitch = w.headPitch;
  n.fingers = 1.0;
  n.runSwing = 1;
  // Under a skirt the heel kicks up less far, but at once after the
  // push-off.
  n.heelKick = 87 * DEG;
  n.kickOnset = 0.2;
  Style& st = s.stand;
  st = w;
  // Walking, the relaxed arms hang close by the skirt and little wider as
  // they swing back; any closer and the hands brush through it where it
  // rides out on the thigh as she slows and stops.
  w.armAbduct = 9 * DEG;
  w.armOut = 3 * DEG;
  st.pelvisYaw = st.pelvisRoll = st.pelvisTilt = st.sway = 0;
  st.armSwing = 0;
  st.elbowSwing = 0;
  st.headNod = st.headRoll = st.headYaw = 0;
  st.lean = 0.5 * DEG;
  // The trunk carried a little forward over the hips: upright as the walk,
  // she leant back from them, her head pushed forward over a hollow back.
  st.chestLean = 6 * DEG;
  // Standing, the arms hang close by the skirt, relaxed: the elbows a
  // little bent and the hands a little forward of the hips, not held out.
  st.armAbduct = -1.5 * DEG;
  st.elbowBase = 20 * DEG;
  st.armBase = 4 * DEG;
  st.height = r.hipHeight;
  return s;
}

Stance standingStance(V3 ground, double yaw) {
  Stance s;
  s.plant = -1e6;
  s.lift = 1e6;
  s.ground = ground;
  s.yaw = yaw;
  return s;
}

// A gesture's weight over time: rising from `from` to full at `full`, held,
// fading from `fade` to nothing at `gone`.
struct Hold {
  double from, full, fade, gone;
};

double held(double t, const Hold& h) {
  return smoothstep((t - h.from) / (h.full - h.from)) * (1 - smoothstep((t - h.fade) / (h.gone - h.fade)));
}

// Her walking steps are narrow, nearly on one line: each swinging foot bows
// out past the planted one instead of brushing or crossing it.
void swingWide(Plan& p) {
  for (int side = 0; side < 2; ++side)
    for (Stance& s : p.feet[side].stances) s.swingAside = side == 0 ? -2.5 : 2.5;
}

struct StandPose {
  V3 root;
  Stance left, right;
};

// What the later clips take from the earlier ones, each field filled by the
// function named.
struct GirlMotion {
  Styles st;                              // girlMotion
  StandPose stand;                        // girlMotion
  Plan walk;                              // girlWalk
  std::vector<SolvedPose> walkFrames;     // girlWalk
  std::vector<SolvedPose> standFrames;    // girlStand
  Plan run;                               // girlRun
  std::vector<SolvedPose> runFrames;      // girlRun
  Plan slowing;                           // girlWalkSlowing
  std::vector<SolvedPose> slowingFrames;  // girlWalkSlowing
};

// The styles, and the standing pose: the left foot where the walk's stop
// leaves it, forward and in; the weight on the right leg, hips over it.
GirlMotion girlMotion(const Rig& rig) {
  GirlMotion m;
  m.st = girlStyles(rig);
  const Stance l0 = cyclicStance(rig, cyclicPlan(m.st.walk, WALK_CYCLE, WALK_SPEED), 0, 0);
  m.stand.root = {0.25 * rig.hipOut, 0, 0};
  m.stand.left = standingStance(l0.ground - V3{0, 0, STOP_TRAVEL}, l0.yaw);
  m.stand.right = standingStance({0.85 * rig.hipOut, 0, -0.08 * rig.legReach}, 12 * DEG);
  return m;
}

// Standing still on the standing pose.
Plan standPlan(const GirlMotion& m) {
  Plan p;
  p.root = [r = m.stand.root](double) { return r; };
  p.yaw = [](double) { return 0.0; };
  p.phase = [](double) { return 0.0; };
  p.style = [s = m.st.stand](double) { return s; };
  p.feet[0].stances = {m.stand.left};
  p.feet[1].stances = {m.stand.right};
  return p;
}

// Weight on the right: its hip hikes, the trunk leans back over it.
void standBase(double, BodyPose& b) {
  b.pelvis = b.pelvis * rotZ(2.5 * DEG);
  b.spine = b.spine * rotZ(-1.5 * DEG);
  b.chest = b.chest * rotZ(-1.0 * DEG);
  b.head = b.head * rotZ(0.5 * DEG);
}

RawClip girlWalk(const Rig& rig, GirlMotion& m) {
  m.walk = cyclicPlan(m.st.walk, WALK_CYCLE, WALK_SPEED, 25, WALK_PHASE0);
  addCyclicFeet(rig, m.walk, -300, 200);
  swingWide(m.walk);
  m.walkFrames = buildLoop(rig, m.walk, 33);
  return makeClip(Character::GIRL, ROLE_WALK, m.walkFrames, 25);
}

// Stand: breathing, a slow sway of the weight, small looks; 249 frames a loop.
RawClip girlStand(const Rig& rig, GirlMotion& m) {
  Plan standLoop = standPlan(m);
  standLoop.adjust = [](double t, BodyPose& b) {
    standBase(t, b);
    const double period = 249;
    const double breath = 0.5 - 0.5 * std::cos(2 * M_PI * 3 * t / period);
    const double sway = std::sin(2 * M_PI * t / period);
    // Each breath lifts the chest and the shoulders enough to see, and the
    // arms ride on them; the weight drifts from one leg towards the other
    // and back over the loop, the shoulders tilting against the hips.
    b.chest = b.chest * rotX(-2.6 * DEG * breath);
    b.spine = b.spine * rotX(-0.8 * DEG * breath);
    for (int side = 0; side < 2; ++side) {
      ArmPose& a = b.arm[side];
      a.clavicleUp += 4.0 * DEG * breath;
      a.abduct += 1.0 * DEG * breath;
      a.flex += 2.0 * DEG * std::sin(2 * M_PI * t / period + (side == 0 ? 0.0 : 1.4));
      a.elbow += 3.0 * DEG * breath;
    }
    b.root.x += 3.0 * sway;
    b.root.y += -0.5 * (1 - std::cos(2 * M_PI * 2 * t / period));
    b.pelvis = b.pelvis * rotZ(2.6 * DEG * sway);
    b.spine = b.spine * rotZ(-0.8 * DEG * sway);
    b.chest = b.chest * rotZ(-0.8 * DEG * sway);
    b.head = b.head * rotY(4 * DEG * std::sin(2 * M_PI * 2 * t / period + 0.7)) *
             rotX(1.5 * DEG * std::sin(2 * M_PI * 3 * t / period + 2.0));
  };
  // Standing settles to the height at which the walk sets off.
  m.standFrames = buildLoopAtHeight(rig, standLoop, 250, m.walkFrames.front().root.y);
  return makeClip(Character::GIRL, ROLE_STAND, m.standFrames, 25);
}

RawClip girlRun(const Rig& rig, GirlMotion& m) {
  m.run = cyclicPlan(m.st.run, RUN_CYCLE, RUN_SPEED);
  addCyclicFeet(rig, m.run, -300, 200);
  // The stance is short: a wide smoothing of the hips' lowering would hold
  // them down through the flight as well.
  m.run.smoothRadius = 2;
  m.runFrames = buildLoopRaised(rig, m.run, 21, m.standFrames.front().root.y - 3.5);
  return makeClip(Character::GIRL, ROLE_RUN, m.runFrames, 25);
}

// Walk, slowing: two cycles over 54 frames, the first at the walk's pace,
// the steps shortening after; it ends where the walk's cycle starts.
RawClip girlWalkSlowing(const Rig& rig, GirlMotion& m) {
  const Styles& st = m.st;
  Plan p = m.walk;
  const double v0 = WALK_SPEED, vEnd = SLOW_SPEED, T = SLOW_END;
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
  const double r0 = 1 / WALK_CYCLE, r1 = 2 * 2 / T - r0;
  p.phase = [=](double t) {
    if (t <= 0) return WALK_PHASE0 + t * r0;
    if (t >= T) return WALK_PHASE0 + 2 + (t - T) * r1;
    return WALK_PHASE0 + r0 * t + 0.5 * (r1 - r0) * t * t / T;
  };
  const Style w = st.walk;
  Style slow = w;
  slow.pelvisYaw *= 0.6;
  slow.armSwing *= 0.5;
  slow.sway *= 0.7;
  slow.toeOff = 25 * DEG;
  slow.strike = 8 * DEG;
  p.style = [=](double t) { return blendStyle(w, slow, smoothstep((t - 20) / 34)); };
  addCyclicFeet(rig, p, -300, 200);
  swingWide(p);
  const double h = m.walkFrames.front().root.y;
  p.smoothRadius = 2;
  std::vector<SolvedPose> f = buildPinned(rig, p, 55, 100, &h, &h, 8);
  m.slowing = p;
  m.slowingFrames = f;
  return makeClip(Character::GIRL, ROLE_WALK_SLOWING, f, 25);
}

// Stop: from where the slowing walk ends, the left leg swinging through.
// It lands a little longer than the slowing stride would put it, the body
// brakes over it, the right closes up beside it and the body settles.
RawClip girlStopWalk(const Rig& rig, const GirlMotion& m) {
  const Styles& st = m.st;
  const StandPose& stand = m.stand;
  const SolvedPose& standPose = m.standFrames.front();
  const double travel = 7.0;
  // The slowing walk's plan, moved so that its last frame is frame 0 here.
  const Plan from = delayed(m.slowing, -SLOW_END);
  const V3 origin = from.root(0);
  const double v0 = SLOW_SPEED, T = 4 * travel / v0;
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
    // The trunk carries on a little over the planted feet and rocks back,
    // the arms swinging on a beat behind it.
    const double carry = bumpWindow(t, 13, 6), rock = bumpWindow(t, 19, 3.5);
    const double late = bumpWindow(t, 15, 6);
    b.root.z += 1.0 * carry - 0.3 * rock;
    b.spine = b.spine * rotX(3 * DEG * (carry - 0.4 * rock));
    b.chest = b.chest * rotX(2 * DEG * (carry - 0.4 * rock));
    b.head = b.head * rotX(-5 * DEG * (carry - 0.4 * rock));
    for (ArmPose& a : b.arm) {
      a.flex += 9 * DEG * late;
      a.elbow += 6 * DEG * late;
    }
  };
  const double h0 = m.slowingFrames.back().root.y, h1 = standPose.root.y;
  std::vector<SolvedPose> f = buildPinned(rig, p, 24, 100, &h0, &h1, 8);
  matchStart(rig, f, m.slowingFrames.back(), 4);
  return makeClip(Character::GIRL, ROLE_STOP_WALK, f, 25);
}

// Start running: the weight tips forward, the right foot pushes off
// first, and the left lands at frame 15 as the run's does at its start.
RawClip girlStartRun(const Rig& rig, const GirlMotion& m) {
  const Styles& st = m.st;
  const StandPose& stand = m.stand;
  const SolvedPose& standPose = m.standFrames.front();
  const double T = 15, v = RUN_SPEED;
  Plan p;
  p.root = [=](double t) {
    if (t <= 0) return stand.root;
    if (t >= T) return stand.root + V3{-stand.root.x, 0, v * T * 2 / 3 + v * (t - T)};
    const double x = t / T;
    return stand.root + V3{-stand.root.x * smoothstep(x), 0, v * T * (x * x - x * x * x / 3)};
  };
  p.yaw = [](double) { return 0.0; };
  p.phase = [=](double t) { return (t - T) / RUN_CYCLE; };
  const Style s0 = st.stand, s1 = st.run;
  Style runFlat = s1;
  p.style = [=](double t) { return blendStyle(s0, runFlat, smoothstep(t / 12)); };
  // Style heights blend; this adds the dip of the push-off.
  p.heightOffset = [](double t) { return -3 * bumpWindow(t, 3, 4); };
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
    // Lean into the start before the feet move: the body tips forward over
    // the feet, the trunk a little further, the head staying up.
    const double lean = bumpWindow(t, 5, 7);
    b.pelvis = rotX(11 * DEG * lean) * b.pelvis;
    b.spine = b.spine * rotX(3 * DEG * lean);
    b.head = b.head * rotX(-17 * DEG * lean);
    BodyPose settled = b;
    standBase(t, settled);
    const double w = 1 - smoothstep(t / 6);
    b.pelvis = slerp(b.pelvis, settled.pelvis, w);
  };
  const double h0 = standPose.root.y, h1 = m.runFrames.front().root.y;
  std::vector<SolvedPose> f = buildPinned(rig, p, 16, 60, &h0, &h1, 5);
  // It sets off from the standing pose itself.
  matchStart(rig, f, standPose, 6);
  return makeClip(Character::GIRL, ROLE_START_RUN, f, 25);
}

// Stop running: braking steps, the right foot closing behind the left,
// then the body settles onto the standing pose.
RawClip girlStopRun(const Rig& rig, const GirlMotion& m) {
  const Styles& st = m.st;
  const StandPose& stand = m.stand;
  const SolvedPose& standPose = m.standFrames.front();
  const double v = RUN_SPEED, T = 3 * 62.0 / v;
  const double travel = v * T / 3;
  Plan p;
  p.root = [=](double t) {
    if (t <= 0) return V3{0, 0, v * t};
    const double x = std::min(t, T) / T;
    return V3{stand.root.x * smoothstep((t - 8) / 20), 0, v * T * (1 - std::pow(1 - x, 3)) / 3};
  };
  p.yaw = [](double) { return 0.0; };
  p.phase = [=](double t) { return t / RUN_CYCLE; };
  const Style r = st.run, s = st.stand;
  // Braking, the hips swing no wider than the run's, so the skirt keeps
  // the thighs in.
  Style w = st.walk;
  w.sway = r.sway;
  p.style = [=](double t) {
    if (t < 12) return blendStyle(r, w, smoothstep(t / 12));
    return blendStyle(w, s, smoothstep((t - 12) / 14));
  };
  p.heightOffset = [](double t) { return -2.0 * bumpWindow(t, 14, 10); };
  FootTrack runFeet[2];
  for (int side = 0; side < 2; ++side) addCyclicStances(rig, m.run, side, -200, 10, &runFeet[side]);
  // The last running strides lift the feet less, so that braking the
  // skirt keeps the thighs in.
  const double lowSwing = 10 * (rig.thighLength + rig.shinLength) / 59.0;
  for (int side = 0; side < 2; ++side)
    for (Stance s0 : runFeet[side].stances)
      if (s0.plant < -1) {
        s0.swingHeight = std::min(s0.swingHeight, lowSwing);
        p.feet[side].stances.push_back(s0);
      }
  const V3 end{0, 0, travel};
  Stance l0 = cyclicStance(rig, m.run, 0, 0);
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
    const double brake = bumpWindow(t, 9, 9);
    b.spine = b.spine * rotX(-8 * DEG * brake);
    b.head = b.head * rotX(4 * DEG * brake);
    // Once the feet hold, the body carries on over them: the hips drift
    // past the stop and come back, the trunk tips forward and rocks back
    // a little, the arms a beat behind it, before it settles. The head
    // stays level over it: she looks where she stopped, not at her feet.
    const double carry = bumpWindow(t, 20, 7), rock = bumpWindow(t, 28, 5);
    const double late = bumpWindow(t, 23, 7), back = bumpWindow(t, 31, 5);
    const double tip = carry - 0.4 * rock;
    b.root.z += 2.2 * carry - 0.7 * rock;
    b.pelvis = rotX(2.5 * DEG * tip) * b.pelvis;
    b.spine = b.spine * rotX(4 * DEG * tip);
    b.chest = b.chest * rotX(3 * DEG * tip);
    b.head = b.head * rotX(-9.5 * DEG * tip);
    for (ArmPose& a : b.arm) {
      a.flex += 16 * DEG * late - 6 * DEG * back;
      a.elbow += 12 * DEG * late;
    }
  };
  const double h0 = m.runFrames.front().root.y, h1 = standPose.root.y;
  std::vector<SolvedPose> f = buildPinned(rig, p, 43, 60, &h0, &h1, 8);
  matchStart(rig, f, m.runFrames.back(), 4);
  return makeClip(Character::GIRL, ROLE_STOP_RUN, f, 25);
}

// The turn-around's key moments, frames.
struct TurnMoments {
  double start, end;               // the body's turn
  double middle, middleHalfWidth;  // the dip through it
  // The steps are laid out for a turn from frame 4 to 35 and moved with it.
  double step(double t) const { return start + (t - 4) * (end - start) / 31; }
};

// A: a quick pivot, stepping round in short steps, arms drawn in, the body
// turning a little past the way it ends facing and coming back. B: she
// looks back over her shoulder first, then steps round at an easy pace,
// arms opening out.
TurnMoments turnMoments(ClipRole role) {
  if (role == ROLE_TURN_AROUND_A) return {.start = 6, .end = 29, .middle = 17.5, .middleHalfWidth = 12};
  return {.start = 5, .end = 36, .middle = 21, .middleHalfWidth = 16};
}

// One step of the turn-around: the foot down from plant to lift, set about
// the hips as they are at frame `at`; off: where, for a step in mid-turn.
struct TurnStep {
  double plant, lift, at;
  V3 off{};
};

// A turn-around on the spot: the head leads, the feet step around, and the
// clip ends on the standing pose facing back. A turns to her left, B to her
// right.
RawClip girlTurnAround(const Rig& rig, const GirlMotion& m, ClipRole role) {
  const Styles& st = m.st;
  const StandPose& stand = m.stand;
  const SolvedPose& standPose = m.standFrames.front();
  const ClipSpec& spec = *findSpec(Character::GIRL, role);
  const bool toHerLeft = role == ROLE_TURN_AROUND_A;
  const double dir = toHerLeft ? -1.0 : 1.0;
  const V3 travel{-spec.travel[0] / 0.01, 0, spec.travel[2] / 0.01};
  const TurnMoments at = turnMoments(role);
  const bool pivot = toHerLeft;
  // The pivot's body turns on past where it ends facing and comes back.
  const double past = pivot ? 9 * DEG : 0;
  auto yawAt = [=](double t) {
    return dir * (M_PI * smootherstep((t - at.start) / (at.end - at.start)) + past * bumpWindow(t, at.end + 3, 6));
  };
  Plan p;
  p.root = [=](double t) {
    const double x = smootherstep((t - at.start) / (at.end - at.start));
    const V3 startRoot = stand.root;
    const V3 endRoot = startRoot + travel;
    return lerp(startRoot, endRoot, x);
  };
  p.yaw = yawAt;
  p.phase = [](double) { return 0.0; };
  Style s = st.stand;
  p.style = [s](double) { return s; };
  // A step put `off` from the hips as they are at its time `at` (x to her
  // right, z ahead) in the frame the body faces then, turned `turned` from
  // it.
  auto setAt = [&](const Stance& base, const TurnStep& step, V3 off, double turned) {
    Stance out = base;
    const V3 root = p.root(step.at);
    const double yaw = yawAt(step.at);
    out.ground = V3{root.x, 0, root.z} + rotate(rotY(yaw), off);
    out.ground.y = 0;
    out.yaw = turned + yaw;
    out.plant = step.plant;
    out.lift = step.lift;
    out.strike = 4 * DEG;
    out.toeOff = 12 * DEG;
    out.flatAt = 0.3;
    out.heelOffAt = 0.75;
    out.swingHeight = 4;
    return out;
  };
  // Every step puts the foot where the standing pose has it, about the
  // hips as they are then, turned as the body is then.
  auto placed = [&](const Stance& base, const TurnStep& step) {
    return setAt(base, step, base.ground - stand.root, base.yaw);
  };
  // The steps in mid-turn are set instead where the body is at one moment
  // of each, by `off` and pointing the way it faces: the lead foot out to
  // its side halfway through its stance, as the body turns over it; the
  // trail foot to its own side and a little ahead as it lands. Each stays
  // by its own hip, and the swinging leg passes the planted one instead of
  // through it.
  auto stepped = [&](const Stance& base, const TurnStep& step) { return setAt(base, step, step.off, 0); };
  const Stance& lead = toHerLeft ? stand.left : stand.right;
  const Stance& trail = toHerLeft ? stand.right : stand.left;
  const int leadSide = toHerLeft ? 0 : 1;
  const double out = toHerLeft ? -1.0 : 1.0;  // the lead foot's side
  auto k = [&](double t) { return at.step(t); };
  Stance a0 = placed(lead, {.plant = -1e6, .lift = k(7), .at = 0}),
         a1 = stepped(lead, {.plant = k(14), .lift = k(24), .at = k(19), .off = {12.5 * out, 0, 0}}),
         a2 = placed(lead, {.plant = k(31), .lift = 1e6, .at = 40});
  Stance b0 = placed(trail, {.plant = -1e6, .lift = k(15), .at = 0}),
         b1 = stepped(trail, {.plant = k(22), .lift = k(31), .at = k(22), .off = {-9 * out, 0, 4}}),
         b2 = placed(trail, {.plant = k(37), .lift = 1e6, .at = 40});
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
    // She dips through the middle of the turn, her arms drawn in for the
    // quick pivot, opening out in the stepping turn.
    const double middle = bumpWindow(t, at.middle, at.middleHalfWidth);
    b.root.y -= (pivot ? 2.5 : 1.5) * middle;
    // Her arms leave her sides as she sets off round and come back to them
    // as she settles, clear of the swinging ponytail.
    const double turning = held(t, {.from = 0, .full = at.start + 4, .fade = at.end - 2, .gone = at.end + 4});
    for (ArmPose& a : b.arm) {
      a.elbow += (pivot ? 30 : 10) * DEG * middle;
      a.abduct += (pivot ? -2 : 6) * DEG * middle + 10 * DEG * turning;
      a.flex += (pivot ? 10 : 0) * DEG * middle;
    }
    if (!pivot) {
      // A look back over the shoulder she turns by, before her feet move.
      const double look = held(t, {.from = 0, .full = 7, .fade = 10, .gone = 20});
      b.head = b.head * rotY(dir * 28 * DEG * look);
      b.neck = b.neck * rotY(dir * 14 * DEG * look);
      b.chest = b.chest * rotY(dir * 6 * DEG * look);
    }
  };
  const double h = standPose.root.y;
  std::vector<SolvedPose> f = buildPinned(rig, p, 40, 40, &h, &h, 6);
  return makeClip(Character::GIRL, role, f, 25);
}

// Idle A: looking around, first over the left shoulder, then the right,
// the weight following the look.
RawClip girlIdleA(const Rig& rig, const GirlMotion& m) {
  const SolvedPose& standPose = m.standFrames.front();
  Plan p = standPlan(m);
  p.adjust = [=](double t, BodyPose& b) {
    standBase(t, b);
    const double left = held(t, {.from = 12, .full = 34, .fade = 52, .gone = 70}),
                 right = held(t, {.from = 72, .full = 94, .fade = 112, .gone = 132});
    const double look = -left + right;  // negative turns to her left
    // Looking over her shoulder she dips her chin a little, which keeps the
    // ponytail's fall off the shoulder it swings to.
    b.head = b.head * rotY(38 * DEG * look) * rotX(1 * DEG * (left + right));
    b.neck = b.neck * rotY(12 * DEG * look);
    b.chest = b.chest * rotY(10 * DEG * look);
    b.spine = b.spine * rotY(5 * DEG * look);
    b.pelvis = rotY(3 * DEG * look) * b.pelvis;
    b.root.x += -1.2 * left + 1.0 * right;
    // A hand comes to rest on the hip while she looks right.
    const double hand = held(t, {.from = 70, .full = 90, .fade = 118, .gone = 140});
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
  return makeClip(Character::GIRL, ROLE_IDLE_A, f, 25);
}

// Idle B: a long stretch with the arms overhead and onto the toes, then
// she smooths her hair at the back, then shifts from foot to foot.
RawClip girlIdleB(const Rig& rig, const GirlMotion& m) {
  const StandPose& stand = m.stand;
  const SolvedPose& standPose = m.standFrames.front();
  Plan p = standPlan(m);
  // The stretch, the rise onto the toes within it, the hand to the hair and
  // its stroke down.
  const Hold stretchAt{.from = 20, .full = 60, .fade = 110, .gone = 145};
  const Hold toesAt{.from = 40, .full = 70, .fade = 100, .gone = 125};
  const Hold hairAt{.from = 165, .full = 195, .fade = 245, .gone = 275};
  const Hold strokeAt{.from = 205, .full = 220, .fade = 232, .gone = 245};
  const double rise = 0.45 * rig.footLength * std::sin(12 * DEG);
  p.heightOffset = [=](double t) { return rise * held(t, toesAt) * 0.9; };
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
    const double up = held(t, stretchAt), toes = held(t, toesAt);
    for (int side = 0; side < 2; ++side) {
      ArmPose& a = b.arm[side];
      // Overhead the arm is near its limit: the clavicles lift it the rest.
      a.flex = lerpd(a.flex, 150 * DEG, up);
      a.abduct = lerpd(a.abduct, 12 * DEG, up);
      a.elbow = lerpd(a.elbow, 18 * DEG, up);
      a.twist = lerpd(a.twist, 55 * DEG, up);
      a.wristFlex = lerpd(a.wristFlex, -30 * DEG, up);
      a.fingers = lerpd(a.fingers, 0.1, up);
      a.clavicleUp += 16 * DEG * up;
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
    const double hair = held(t, hairAt), stroke = held(t, strokeAt);
    ArmPose& r = b.arm[1];
    // The arm goes up in front and the forearm folds in behind the head,
    // the elbow out beside it, so the hand reaches the back of the head
    // without the forearm passing through it; the stroke draws it down.
    r.flex = lerpd(r.flex, (150 - 15 * stroke) * DEG, hair);
    r.abduct = lerpd(r.abduct, 30 * DEG, hair);
    r.elbow = lerpd(r.elbow, (140 + 5 * stroke) * DEG, hair);
    r.twist = lerpd(r.twist, -35 * DEG, hair);
    // On the way up and down the arm swings out to the side, so that the
    // turning forearm passes clear of the head; widest late on the way in,
    // where the open hand would otherwise cut across above the ear.
    const double late = hair * hair;
    const double passing = 4 * late * (1 - late);
    r.abduct += 90 * DEG * passing;
    r.wristFlex = lerpd(r.wristFlex, 55 * DEG, hair);
    r.fingers = lerpd(r.fingers, 0.3, hair);
    b.head = b.head * rotZ(-8 * DEG * hair) * rotX(2 * DEG * hair);
    b.neck = b.neck * rotZ(-4 * DEG * hair);
    // Foot to foot: the weight goes left, back to the right, twice.
    const double shift = held(t, {.from = 285, .full = 300, .fade = 312, .gone = 327}) +
                         held(t, {.from = 330, .full = 342, .fade = 350, .gone = 362});
    b.root.x += -2.2 * shift;
    b.pelvis = b.pelvis * rotZ(-4.5 * DEG * shift);
    b.spine = b.spine * rotZ(2.5 * DEG * shift);
    b.head = b.head * rotZ(1.5 * DEG * shift);
    const double breath = 0.5 - 0.5 * std::cos(2 * M_PI * 5 * t / 369);
    b.chest = b.chest * rotX(-1.0 * DEG * breath);
  };
  const double h = standPose.root.y;
  std::vector<SolvedPose> f = buildPinned(rig, p, 370, 40, &h, &h, 6);
  return makeClip(Character::GIRL, ROLE_IDLE_B, f, 25);
}

}  // namespace

std::vector<RawClip> buildGirlClips(const Rig& rig) {
  GirlMotion m = girlMotion(rig);
  std::vector<RawClip> clips;
  clips.push_back(girlWalk(rig, m));
  clips.push_back(girlStand(rig, m));
  clips.push_back(girlRun(rig, m));
  clips.push_back(girlWalkSlowing(rig, m));
  clips.push_back(girlStopWalk(rig, m));
  clips.push_back(girlStartRun(rig, m));
  clips.push_back(girlStopRun(rig, m));
  clips.push_back(girlTurnAround(rig, m, ROLE_TURN_AROUND_A));
  clips.push_back(girlTurnAround(rig, m, ROLE_TURN_AROUND_B));
  clips.push_back(girlIdleA(rig, m));
  clips.push_back(girlIdleB(rig, m));
  return clips;
}
