// The boy's clips: a walk and a run that can follow each other, a
// turn-around out of the run and a jump sequence back into it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "motion/clip_authoring.h"

namespace {

constexpr double WALK_SPEED = 201.3 / 50.0, RUN_SPEED = 197.5 / 17.0;
constexpr double WALK_CYCLE = 25, RUN_CYCLE = 17;
// Both loops start just before the left foot lands, the right trailing:
// there the walk's and the run's legs are most alike. The walk starts a
// little later in its cycle, with the right knee already bending to push
// off, as the run's trailing knee is just after its own push; and while
// its left knee still unfolds, so that the run's seam can reach with a
// bent front knee rather than a straight-legged split.
constexpr double WALK_PHASE0 = 0.92, RUN_PHASE0 = 0.84;

Styles boyStyles(const Rig& r) {
  const double k = (r.thighLength + r.shinLength) / 59.0;
  Styles s;
  Style& w = s.walk;
  w.duty = 0.6;
  w.strike = 14 * DEG;
  w.toeOff = 50 * DEG;
  w.flatAt = 0.14;
  w.heelOffAt = 0.4;
  // The swing foot lifts clear enough to read from the front and back.
  w.swingHeight = 8 * k;
  w.stepWidth = 0.7 * r.hipOut;
  w.toeOut = 6 * DEG;
  w.plantAt = 0.36;
  w.height = r.hipHeight;
  w.pelvisYaw = 8 * DEG;
  w.pelvisRoll = 6 * DEG;
  w.pelvisTilt = 1.5 * DEG;
  // Leant in nearly as far as the run, so that the thigh leading into the
  // run's first step is not turned much further through the hips.
  w.lean = 7 * DEG;
  w.chestLean = 3 * DEG;
  // The weight shifts over the standing leg, the shoulders tilting against
  // the hips.
  w.sway = 3.2 * k;
  w.thoraxCounter = 1.3;
  w.shoulderCounter = 1.5;
  // The arms hang and swing from the shoulder, the elbow nearly straight
  // behind and bending as the hand comes forward past the hip.
  w.armSwing = 27 * DEG;
  w.armLag = 0.05;
  w.armBase = -12 * DEG;
  w.elbowBase = 10 * DEG;
  w.elbowSwing = 32 * DEG;
  // Relaxed, the arms hang close by the thighs rather than held out, and
  // seen from the front the hands come in a little as they swing forward.
  w.armAbduct = 0 * DEG;
  w.armCross = 6 * DEG;
  w.armOut = 1 * DEG;
  w.headNod = 1 * DEG;
  w.fingers = 0.35;
  Style& n = s.run;
  // Long enough on the ground that the trailing knee has only begun to
  // fold where the walk takes over.
  n.duty = 0.27;
  n.strike = 18 * DEG;
  n.toeOff = 25 * DEG;
  n.flatAt = 0.2;
  n.heelOffAt = 0.42;
  n.swingHeight = 11 * k;
  n.stepWidth = 0.45 * r.hipOut;
  n.toeOut = 4 * DEG;
  n.plantAt = 0.46;
  n.height = 0.975 * r.hipHeight;
  // Little dip at mid-stance: the standing knee stays open rather than
  // sinking into a crouch.
  n.bob = 2.5 * k;
  n.pelvisYaw = 7 * DEG;
  n.pelvisRoll = 5 * DEG;
  n.pelvisTilt = 2 * DEG;
  // The run's lean is mostly the trunk's over the hips, so that the thighs
  // meet the walk's within a blend.
  n.lean = 12 * DEG;
  n.sway = 1.6 * k;
  n.thoraxCounter = 1.5;
  n.shoulderCounter = 1.3;
  n.chestLean = 15 * DEG;
  n.armSwing = 42 * DEG;
  n.armLag = 0.02;
  // The arms pump from the shoulder: the elbow opens as it drives back
  // behind the hip and closes as the hand comes up in front of the chest,
  // so the forearm rises there rather than jutting out level; the hands
  // are loosely closed.
  n.armBase = -7 * DEG;
  n.elbowBase = 64.5 * DEG;
  n.elbowSwing = 29 * DEG;
  n.elbowPeak = 1.5;
  n.armAbduct = -4 * DEG;
  // The bent arms pump in towards the chest.
  n.armCross = 2 * DEG;
  n.headNod = 1.5 * DEG;
  // The head tips a little with the leaning trunk, looking ahead along the
  // ground rather than chin up at the sky.
  n.headPitch = 4 * DEG;
  n.fingers = 1.0;
  n.runSwing = 1;
  // The reaching knee stays bent until just before the strike, so that the
  // flight between the steps shows a runner's stride, not a walker's split.
  n.lateKnee = 20 * DEG;
  s.stand = w;
  return s;
}

// What the later clips take from the earlier ones.
struct BoyMotion {
  Styles st;
  std::vector<SolvedPose> walk;  // boyWalk
  std::vector<SolvedPose> run;   // boyRun
};

// Run: one cycle of 17 frames. Its seam is brought to the walk's height
// there, so that either can follow the other without a jump.
RawClip boyRun(const Rig& rig, BoyMotion& m) {
  Plan run = cyclicPlan(m.st.run, RUN_CYCLE, RUN_SPEED, 25, RUN_PHASE0);
  addCyclicFeet(rig, run, -200, 150);
  // A short stance under the body and a long flight; only a planted foot
  // holds the hips down, so they rise off the push.
  run.lowFeetHold = false;
  run.smoothRadius = 2;
  m.run = buildLoopAtHeight(rig, run, 18, m.walk[0].root.y);
  return makeClip(Character::BOY, ROLE_RUN, m.run, 25);
}

// Walk: two cycles of 25 frames, at the height its straight legs give.
RawClip boyWalk(const Rig& rig, BoyMotion& m) {
  Plan walk = cyclicPlan(m.st.walk, WALK_CYCLE, WALK_SPEED, 25, WALK_PHASE0);
  walk.adjust = [](double t, BodyPose& p) {
    // A glance that takes both cycles, so the two steps are not copies.
    p.head = p.head * rotY(3 * DEG * std::sin(2 * M_PI * t / 50.0)) * rotX(1 * DEG * std::sin(2 * M_PI * t / 50.0 + 1));
  };
  // The hips vault over a straight leg: only a planted foot holds them down,
  // so the leading knee lands straight and the trailing foot pushes off.
  walk.lowFeetHold = false;
  walk.smoothRadius = 1;
  addCyclicFeet(rig, walk, -200, 150);
  m.walk = buildLoop(rig, walk, 51);
  return makeClip(Character::BOY, ROLE_WALK, m.walk, 25);
}

// Turn-around out of the run and back into it, facing the other way,
// authored for the behaviour's slower playing of it: at 0.9 speed, 22.5
// frames a second.
RawClip boyTurnAround(const Rig& rig, const BoyMotion& m) {
  const double fps = 25 * behaviourStart(Character::BOY, ROLE_TURN_AROUND).speedFactor, scale = 25 / fps;
  const double v = RUN_SPEED * scale, cycle = RUN_CYCLE / scale, T = 16;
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
  const double ph0 = RUN_PHASE0 - 1;
  p.phase = [=](double t) {
    if (t <= 0) return ph0 + t / cycle;
    if (t >= T) return ph0 + 1 + (t - T) / cycle;
    return ph0 + t / T;
  };
  Style brake = m.st.run;
  brake.duty = 0.36;
  brake.lean = 3 * DEG;
  // At the run's height: lowered, the turn dipped into a knock-kneed
  // crouch as the right leg swung round.
  brake.height = m.st.run.height;
  brake.armSwing = 16 * DEG;
  brake.stepWidth = 0.9 * rig.hipOut;
  brake.swingHeight = 11;
  brake.toeOff = 25 * DEG;
  const Style runStyle = m.st.run;
  // Braking over the two steps of the turn, back to the run for the lift-off
  // that ends it.
  // The braking steps keep low to the ground: no runner's heel kick or
  // knee drive from the first frames until the new run's last swing.
  p.style = [=](double t) {
    Style s = blendStyle(runStyle, brake, bumpWindow(t, 0.42 * T, 0.42 * T));
    s.runSwing = runStyle.runSwing * (1 - smoothstep(t / 3) * (1 - smoothstep((t - 11) / 4)));
    return s;
  };
  p.adjust = [=](double t, BodyPose& b) {
    // Head and chest lead the turn.
    const double lead = -M_PI * smootherstep((t + 2) / (T - 4)) - (-M_PI * smootherstep((t - 1) / (T - 4)));
    b.head = b.head * rotY(0.6 * lead);
    b.chest = b.chest * rotY(0.3 * lead);
  };
  addCyclicFeet(rig, p, -120, 120);
  // The turn's two steps are set by the body as it turns over them, not
  // where the run's stride would put them, each by its own hip and no wider
  // apart than the hips so that the thighs stay inside the tunic. The left
  // lands a little turned into the turn and pivots on its ball with the
  // body, so that its knee keeps pointing where the body faces; the right
  // swings round outside it and lands as the body comes round. The swings
  // past the planted foot bow out to their own side.
  for (int side = 0; side < 2; ++side)
    for (Stance& s : p.feet[side].stances) {
      if (side == 1 && s.lift < 0 && s.lift > -0.5 * cycle) {
        s.swingAside = 6;
        s.swingHeight = 3;
      }
      if (s.plant <= 0 || s.plant >= T) continue;
      if (side == 0) {
        const V3 ball = besideTheHips(p.root, p.yaw, s.plant, s.lift, -5, 5);
        s.yaw = p.yaw(s.plant) - 20 * DEG;
        s.ground = ball - rotate(rotY(s.yaw), rig.ballFromAnkle);
        s.ground.y = 0;
        s.heelOffAt = 0.3;
        s.pivot = p.yaw(s.lift) - 5 * DEG - s.yaw;
        s.swingAside = -4;
        s.swingHeight = 2;
      } else {
        s.ground = besideTheHips(p.root, p.yaw, s.plant, s.lift, 7, 0);
      }
    }
  // As in the run, only planted feet hold the hips down.
  p.lowFeetHold = false;
  p.smoothRadius = 2;
  const double h = m.run[0].root.y;
  std::vector<SolvedPose> f = buildPinned(rig, p, 17, 60, &h, &h, 4);
  // Short: held longer on the run's last pose, the kicking shin would lag
  // and then catch up in a jerk.
  matchStart(rig, f, m.run.back(), 2);
  matchEnd(rig, f, m.run.front(), 2, true);
  return makeClip(Character::BOY, ROLE_TURN_AROUND, f, fps);
}

// The jump sequence's frames, which the jump, its landing and its recovery
// cut: the landing starts on the jump's last frame, the recovery on the
// landing's.
constexpr int JUMP_FRAMES = 50, JUMP_LAND_FROM = 23, JUMP_RECOVER_FROM = 27;

// The jump's key moments, in frames from the left foot's landing before the
// take-off.
struct JumpMoments {
  double crouch = 2;     // deepest in the crouch on the take-off foot
  double takeOff = 5;    // the body leaves the ground
  double landing = 19;   // the right foot comes down first
  double lowest = 21.5;  // deepest in the landing's crouch
  double risen = 25;     // up out of it, running on
};

// The jump: take-off from the run's left foot, flight, a landing that runs
// out over the knees, and back into the run. Authored as one sequence. Its
// times count from the left foot's landing before the take-off, which comes
// `lead` frames into the clip since the run starts before it.
std::vector<SolvedPose> boyJumpSequence(const Rig& rig, const BoyMotion& m) {
  const double v = RUN_SPEED, cycle = RUN_CYCLE, ph0 = RUN_PHASE0;
  const JumpMoments at;
  const double lead = (1 - ph0) * cycle, endT = (JUMP_FRAMES - 1) - lead;
  // Forward speed through the sequence (frames, data units per frame).
  const std::vector<std::pair<double, double>> speedKnots = {{0, v},    {at.takeOff, 15}, {18, 14.5}, {24, 10.5},
                                                             {35, 8.8}, {45, v},          {endT, v}};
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
  // The jump's own stride into and out of the take-off, kept apart from the
  // run's style so that its look holds when the run changes; the joins are
  // eased onto the run's poses below.
  const double legScale = (rig.thighLength + rig.shinLength) / 59.0;
  Style runStyle;
  // A longer stance than the run's, for the take-off to push from and the
  // landing steps to brake on.
  runStyle.duty = 0.27;
  runStyle.plantAt = 0.42;
  runStyle.strike = 18 * DEG;
  runStyle.toeOff = 25 * DEG;
  runStyle.flatAt = 0.2;
  runStyle.heelOffAt = 0.42;
  // The swing foot and hips lower and steadier than the run's, so that the
  // tunic keeps the thighs in through the landing.
  runStyle.swingHeight = 9 * legScale;
  runStyle.sway = 0.8 * legScale;
  runStyle.stepWidth = 0.45 * rig.hipOut;
  runStyle.toeOut = 4 * DEG;
  // Only the run loop's own height and bob: the approach and the run-out
  // follow its hips, which the joins meet.
  runStyle.height = m.st.run.height;
  runStyle.bob = m.st.run.bob;
  runStyle.pelvisYaw = 7 * DEG;
  runStyle.pelvisRoll = 5 * DEG;
  runStyle.pelvisTilt = 2 * DEG;
  // Carried more upright than the run, over the landing's long strides:
  // leant as far, the thighs would show through the tunic's front.
  runStyle.lean = 9 * DEG;
  runStyle.chestLean = 3 * DEG;
  runStyle.thoraxCounter = 1.5;
  runStyle.shoulderCounter = 1.3;
  runStyle.armSwing = 38 * DEG;
  runStyle.armLag = 0.02;
  runStyle.armBase = -22 * DEG;
  runStyle.elbowBase = 64.5 * DEG;
  runStyle.elbowSwing = 16 * DEG;
  runStyle.elbowPeak = 5;
  runStyle.armAbduct = -2 * DEG;
  runStyle.armCross = 8 * DEG;
  runStyle.headNod = 1.5 * DEG;
  runStyle.fingers = 1.0;
  const double runH = runStyle.height, bob = runStyle.bob, duty = runStyle.duty;
  // The run's height by phase, as its loop has it.
  auto nominal = [=](double ph) { return runH - bob * std::cos(4 * M_PI * (ph - 0.5 * duty)); };
  const double shift = m.run[0].root.y - nominal(ph0);
  auto runHeight = [=](double ph) { return nominal(ph) + shift; };
  auto runSlope = [=](double ph) { return (nominal(ph + 1e-4) - nominal(ph - 1e-4)) / 2e-4 / cycle; };
  // Phase: the run's until take-off, a slow drift through the flight, the
  // landing's long steps quickening back into the run's cadence.
  const double flight = at.landing - at.takeOff;
  const double r1 = 1.0 / cycle, r0 = 2 * (0.5 + ph0) / (endT - at.landing) - r1;
  auto phaseAt = [=](double t) {
    if (t <= at.takeOff) return t / cycle;
    if (t <= at.landing) return lerpd(at.takeOff / cycle, 0.5, smoothstep((t - at.takeOff) / flight));
    if (t <= endT) {
      const double x = t - at.landing;
      return 0.5 + r0 * x + 0.5 * (r1 - r0) * x * x / (endT - at.landing);
    }
    return 1 + ph0 + (t - endT) / cycle;
  };
  // After the landing the hips ride the run's rise and fall over the
  // landing's own steps, so that the run-out strides instead of creeping on
  // bent knees.
  auto runOut = [=](double t) { return runHeight(phaseAt(t)); };
  auto runOutSlope = [=](double t) { return (runOut(t + 1e-3) - runOut(t - 1e-3)) / 2e-3; };
  const double g = 981.0 / (25.0 * 25.0);
  const double takeOffH = 0.99 * rig.hipHeight + 3, landH = 0.93 * rig.hipHeight;
  const double vy = (landH - takeOffH) / flight + 0.5 * g * flight;
  const double vLand = vy - g * flight;
  const double h0 = runHeight(0);
  // Deep enough to read as the knees taking the fall, not a kneel.
  const double lowH = 0.74 * rig.hipHeight;
  const double spring = at.takeOff, sink = at.lowest - at.landing, rise = at.risen - at.lowest;
  auto heightAt = [=](double t) {
    if (t <= 0) return runHeight(t / cycle);
    // A crouch on the take-off foot before the spring.
    if (t <= at.takeOff)
      return hermite(h0, runSlope(0) * spring, takeOffH, vy * spring, t / spring) - 7 * bumpWindow(t, at.crouch, 2);
    if (t <= at.landing) return takeOffH + vy * (t - at.takeOff) - 0.5 * g * (t - at.takeOff) * (t - at.takeOff);
    if (t <= at.lowest) return hermite(landH, vLand * sink, lowH, 0, (t - at.landing) / sink);
    if (t <= at.risen) return hermite(lowH, 0, runOut(at.risen), runOutSlope(at.risen) * rise, (t - at.lowest) / rise);
    return runOut(t);
  };
  Plan p;
  p.root = [zAt](double t) { return V3{0, 0, zAt(t)}; };
  p.yaw = [](double) { return 0.0; };
  p.phase = phaseAt;
  // Arms a little forward for balance, close to the body seen from the
  // front, and already pumping with the steps: held out together, they
  // read as a sleepwalker's.
  Style landStyle = runStyle;
  landStyle.duty = 0.32;
  landStyle.lean = 18 * DEG;
  landStyle.armSwing = 30 * DEG;
  landStyle.armBase = 6 * DEG;
  landStyle.armCross = 8 * DEG;
  landStyle.armAbduct = 2 * DEG;
  landStyle.elbowBase = 55 * DEG;
  landStyle.elbowSwing = 25 * DEG;
  landStyle.elbowPeak = 1;
  landStyle.stepWidth = 0.8 * rig.hipOut;
  landStyle.swingHeight = 14;
  landStyle.strike = 8 * DEG;
  landStyle.height = 0;
  landStyle.bob = 0;
  Style runFlat = runStyle;
  runFlat.height = 0;
  runFlat.bob = 0;
  p.style = [=](double t) {
    if (t < 17) return runFlat;
    return blendStyle(runFlat, landStyle, t < 23 ? smoothstep((t - 17) / 6) : 1 - smoothstep((t - 30) / 16));
  };
  p.heightOffset = heightAt;
  // Feet: the run's before the take-off, from which the left pushes off;
  // the right, swung up as the free leg, lands first; from there the
  // landing's steps.
  for (int side = 0; side < 2; ++side) {
    FootTrack all;
    addCyclicStances(rig, p, side, -120, 120, &all);
    for (const Stance& s : all.stances) {
      if (s.plant < -1 || s.plant > at.landing - 0.5)
        p.feet[side].stances.push_back(s);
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
    // held longer, the ankle would fold past its range. It comes down
    // nearly under the hips: far ahead, they would sit back behind it.
    if (std::fabs(s.plant - at.landing) < 0.5) {
      s.lift = std::min(s.lift, s.plant + 5.5);
      s.heelOffAt = 0.1;
      s.toeOff = 65 * DEG;
      s.ground.z = zAt(at.landing + 1.5);
    }
  }
  // The left foot's first step after the landing.
  double leftDown = endT;
  for (const Stance& s : p.feet[0].stances)
    if (s.plant > at.landing) {
      leftDown = s.plant;
      break;
    }
  p.adjust = [=](double t, BodyPose& b) {
    // Arms: swung back in the crouch, driven up and forward with the
    // take-off and held high over the rise, then brought forward and down
    // to meet the landing. Both swing together and stay near the body's
    // sides seen from the front.
    // Held back until the up-swing has taken over from it.
    const double back = t < at.crouch ? bumpWindow(t, at.crouch, 2.5) : 1 - smoothstep((t - 5.5) / 2);
    const double up = smoothstep((t - 2.5) / 3) * (1 - smoothstep((t - 10) / 7));
    const double meet = smoothstep((t - 12) / 5) * (1 - smoothstep((t - 20) / 5));
    for (int side = 0; side < 2; ++side) {
      ArmPose& a = b.arm[side];
      a.flex = lerpd(a.flex, -60 * DEG, back);
      a.elbow = lerpd(a.elbow, 15 * DEG, back);
      a.abduct = lerpd(a.abduct, -3 * DEG, back);
      a.flex = lerpd(a.flex, 110 * DEG, up);
      a.abduct = lerpd(a.abduct, 15 * DEG, up);
      a.elbow = lerpd(a.elbow, 25 * DEG, up);
      a.flex = lerpd(a.flex, 35 * DEG, meet);
      a.abduct = lerpd(a.abduct, 10 * DEG, meet);
      a.elbow = lerpd(a.elbow, 30 * DEG, meet);
    }
    // The crouch folds the chest over the knees, loading the spring; the
    // head stays up.
    const double load = bumpWindow(t, at.crouch, 2.5);
    b.pelvis = b.pelvis * rotX(10 * DEG * load);
    b.spine = b.spine * rotX(20 * DEG * load);
    b.neck = b.neck * rotX(-14 * DEG * load);
    b.head = b.head * rotX(-15 * DEG * load);
    // The landing bends the trunk a little forward over the knees, the
    // weight kept over the feet, and straightens as the legs rise.
    // It begins as the feet reach for the ground, so that he does not fall
    // into the landing leant back.
    const double absorb = t < at.lowest ? smoothstep((t - 16) / (at.lowest - 16)) : bumpWindow(t, at.lowest, 5.5);
    b.spine = b.spine * rotX(18 * DEG * absorb);
    b.chest = b.chest * rotX(8 * DEG * absorb);
    // The head stays up, looking ahead to where he lands.
    b.neck = b.neck * rotX(-12 * DEG * absorb);
    b.head = b.head * rotX(-14 * DEG * absorb);
    // The push off the ground drives the body forward and up, leant over
    // the take-off foot as the run carried it: upright there, he seemed
    // lifted off on a string.
    const double drive = bumpWindow(t, at.takeOff + 1, 3.5);
    b.spine = b.spine * rotX(10 * DEG * drive);
    b.chest = b.chest * rotX(4 * DEG * drive);
    b.neck = b.neck * rotX(-6 * DEG * drive);
    b.head = b.head * rotX(-6 * DEG * drive);
    const double tuck = bumpWindow(t, 12, 8);
    b.spine = b.spine * rotX(8 * DEG * tuck);
    b.pelvis = b.pelvis * rotX(-4 * DEG * tuck);
    // The knees tuck up under the body soon after the take-off and stay
    // tucked over the top of the flight: both feet are drawn up towards the
    // hips instead of trailing to the ground, and let down for the landing.
    const double fold = smoothstep((t - at.takeOff) / 3.5) * (1 - smoothstep((t - 13) / 5));
    for (int side = 0; side < 2; ++side) {
      LegPose& leg = b.leg[side];
      if (leg.contact != 0) continue;
      const double lift = heightAt(t) - 0.62 * rig.legReach;
      leg.ankle.y = lerpd(leg.ankle.y, std::max(leg.ankle.y, lift), fold);
      leg.ankle.z = lerpd(leg.ankle.z, b.root.z - 14, 0.8 * fold);
      // The toes point down along the folded shin.
      leg.foot = rotX(25 * DEG * fold) * leg.foot;
    }
    // The take-off leg trails folded under the hips while the right takes
    // the landing, as a runner's rear leg does, and swings through late to
    // its step: its long swing would reach forward low and stiff, the
    // body sitting back behind it.
    LegPose& rear = b.leg[0];
    // Its heel kept up behind, clear of the ground.
    const double trail = smoothstep((t - 13) / 3) * (1 - smoothstep((t - (leftDown - 5)) / 4));
    if (rear.contact == 0 && trail > 0) {
      rear.ankle.z = lerpd(rear.ankle.z, std::min(rear.ankle.z, b.root.z - 20), trail);
      rear.ankle.y = lerpd(rear.ankle.y, std::max(rear.ankle.y, 0.6 * rig.legReach), trail);
    }
    // The toes hang down behind, along the shin, once the knee is out of
    // the tuck.
    const double toesDown = smoothstep((t - 17) / 3) * (1 - smoothstep((t - (leftDown - 5)) / 4));
    if (rear.contact == 0) rear.foot = rotX(55 * DEG * toesDown) * rear.foot;
  };
  p.smoothRadius = 1;
  // In flight the landing foot comes down ahead of the body: it reaches
  // for the ground and must not pull the hips to it.
  p.lowFeetHold = false;
  std::vector<SolvedPose> seq = buildOneShot(rig, delayed(p, lead), JUMP_FRAMES, 60);
  matchStart(rig, seq, m.run.back(), 4);
  // Only over the flight into the run: easing the hips while a foot is
  // still down would slide it.
  matchEnd(rig, seq, m.run.front(), 2, false);
  return seq;
}

}  // namespace

std::vector<RawClip> buildBoyClips(const Rig& rig) {
  BoyMotion m;
  m.st = boyStyles(rig);
  std::vector<RawClip> clips;
  clips.push_back(boyWalk(rig, m));
  clips.push_back(boyRun(rig, m));
  clips.push_back(boyTurnAround(rig, m));
  // The jump's three clips share their seam frames.
  const std::vector<SolvedPose> jump = boyJumpSequence(rig, m);
  auto cut = [&](int first, int end) { return std::vector<SolvedPose>(jump.begin() + first, jump.begin() + end); };
  clips.push_back(makeClip(Character::BOY, ROLE_JUMP, cut(0, JUMP_LAND_FROM + 1), 25));
  clips.push_back(makeClip(Character::BOY, ROLE_JUMP_LAND, cut(JUMP_LAND_FROM, JUMP_RECOVER_FROM + 1), 25));
  clips.push_back(makeClip(Character::BOY, ROLE_JUMP_RECOVER, cut(JUMP_RECOVER_FROM, JUMP_FRAMES), 25));
  return clips;
}
