#include "motion/locomotion.h"

#include <algorithm>
#include <cmath>

Style blendStyle(const Style& a, const Style& b, double t) {
  Style s;
  auto mix = [t](double x, double y) { return x + (y - x) * t; };
  s.duty = mix(a.duty, b.duty);
  s.strike = mix(a.strike, b.strike);
  s.toeOff = mix(a.toeOff, b.toeOff);
  s.flatAt = mix(a.flatAt, b.flatAt);
  s.heelOffAt = mix(a.heelOffAt, b.heelOffAt);
  s.swingHeight = mix(a.swingHeight, b.swingHeight);
  s.stepWidth = mix(a.stepWidth, b.stepWidth);
  s.toeOut = mix(a.toeOut, b.toeOut);
  s.plantAt = mix(a.plantAt, b.plantAt);
  s.height = mix(a.height, b.height);
  s.bob = mix(a.bob, b.bob);
  s.pelvisYaw = mix(a.pelvisYaw, b.pelvisYaw);
  s.pelvisRoll = mix(a.pelvisRoll, b.pelvisRoll);
  s.pelvisTilt = mix(a.pelvisTilt, b.pelvisTilt);
  s.lean = mix(a.lean, b.lean);
  s.sway = mix(a.sway, b.sway);
  s.thoraxCounter = mix(a.thoraxCounter, b.thoraxCounter);
  s.shoulderCounter = mix(a.shoulderCounter, b.shoulderCounter);
  s.chestLean = mix(a.chestLean, b.chestLean);
  s.armSwing = mix(a.armSwing, b.armSwing);
  s.armLag = mix(a.armLag, b.armLag);
  s.armBase = mix(a.armBase, b.armBase);
  s.elbowBase = mix(a.elbowBase, b.elbowBase);
  s.elbowSwing = mix(a.elbowSwing, b.elbowSwing);
  s.elbowPeak = mix(a.elbowPeak, b.elbowPeak);
  s.armAbduct = mix(a.armAbduct, b.armAbduct);
  s.armCross = mix(a.armCross, b.armCross);
  s.armOut = mix(a.armOut, b.armOut);
  s.armTwist = mix(a.armTwist, b.armTwist);
  s.headPitch = mix(a.headPitch, b.headPitch);
  s.headNod = mix(a.headNod, b.headNod);
  s.headRoll = mix(a.headRoll, b.headRoll);
  s.headYaw = mix(a.headYaw, b.headYaw);
  s.headLag = mix(a.headLag, b.headLag);
  s.fingers = mix(a.fingers, b.fingers);
  s.runSwing = mix(a.runSwing, b.runSwing);
  s.heelKick = mix(a.heelKick, b.heelKick);
  s.kneeDrive = mix(a.kneeDrive, b.kneeDrive);
  s.lateKnee = mix(a.lateKnee, b.lateKnee);
  s.kickOnset = mix(a.kickOnset, b.kickOnset);
  return s;
}

// The phase must not fall between a and b. A target outside the bracket raises no error: the
// search closes in on the nearer end and returns that time.
double timeAtPhase(const Plan& plan, double target, double a, double b) {
  for (int i = 0; i < 80; ++i) {
    const double m = 0.5 * (a + b);
    if (plan.phase(m) < target)
      a = m;
    else
      b = m;
  }
  return 0.5 * (a + b);
}

Stance cyclicStance(const Rig& rig, const Plan& plan, int side, double plant) {
  (void)rig;
  const double sx = side == 0 ? -1.0 : 1.0;
  // The style is read once, at the plant, so a stance keeps one shape even while the plan blends
  // to another gait.
  const Style s = plan.style(plant);
  const double startPhase = plan.phase(plant);
  // With a duty of 0.6 and a phase gaining 0.04 a frame, the lift falls 15 frames after the plant.
  // A phase that stalls makes the stance last the full 400 frames.
  const double lift = timeAtPhase(plan, startPhase + s.duty, plant, plant + 400);
  Stance st;
  st.plant = plant;
  st.lift = lift;
  // The foot goes beside where the hips will be at this moment, not where they are at the strike.
  // For a stance from 10 to 25 and plantAt 0.4 that is frame 16, so the foot lands ahead of a body
  // moving forward.
  const double ref = plant + s.plantAt * (lift - plant);
  const double yaw = plan.yaw(ref);
  const V3 r = plan.root(ref);
  st.ground = V3{r.x, 0, r.z} + rotate(rotY(yaw), V3{sx * s.stepWidth, 0, 0});
  st.yaw = yaw + sx * s.toeOut;
  st.strike = s.strike;
  st.toeOff = s.toeOff;
  st.flatAt = s.flatAt;
  st.heelOffAt = s.heelOffAt;
  st.swingHeight = s.swingHeight;
  return st;
}

void addCyclicStances(const Rig& rig, const Plan& plan, int side, double a, double b, FootTrack* track) {
  const double offset = side == 0 ? 0.0 : 0.5;
  const double p0 = plan.phase(a), p1 = plan.phase(b);
  // Starts at or just before the phase at a, so a stance already under way there is included. For
  // the right foot and p0 = 1.2 the first k is floor(0.7) + 0.5 = 0.5. Stances are appended in
  // rising time, the order footAt scans them in.
  for (double k = std::floor(p0 - offset) + offset; k <= p1; k += 1.0) {
    if (k < p0 - 1.0) continue;
    // The bracket reaches 400 frames past both ends because the first plant can lie before a, so
    // the plan's functions must accept times outside the clip.
    const double t = timeAtPhase(plan, k, a - 400, b + 400);
    track->stances.push_back(cyclicStance(rig, plan, side, t));
  }
}

namespace {

// Trunk, arms and head of a gait at one moment.
void styleBody(const Rig& rig, const Style& s, double phase, double yaw, BodyPose& p) {
  const double w = 2 * M_PI * phase;
  const double c = std::cos(w), sn = std::sin(w);
  const double yawOff = s.pelvisYaw * c;
  const double roll = -s.pelvisRoll * std::sin(w - 0.25);
  const double tilt = s.lean + s.pelvisTilt * std::cos(2 * w);
  p.pelvis = rotY(yaw + yawOff) * rotX(tilt) * rotZ(roll);
  p.root = p.root + rotate(rotY(yaw), V3{-s.sway * sn, 0, 0});
  const double spineYaw = -0.45 * s.thoraxCounter * yawOff, chestYaw = -0.55 * s.thoraxCounter * yawOff;
  const double counterRoll = s.shoulderCounter / 0.85 * roll;
  p.spine = rotY(spineYaw) * rotZ(-0.5 * counterRoll) * rotX(0.5 * s.chestLean - 0.4 * s.lean);
  p.chest = rotY(chestYaw) * rotZ(-0.35 * counterRoll) * rotX(0.5 * s.chestLean - 0.2 * s.lean);
  // Head: steady in the world, looking along the heading.
  const QD chestWorld = p.pelvis * rig.bindLocal[SPINE] * p.spine * rig.bindLocal[CHEST] * p.chest;
  const double step = w - 2 * M_PI * s.headLag;
  const QD want = rotY(yaw + s.headYaw * std::cos(step)) * rotX(s.headPitch + s.headNod * std::cos(2 * w + 0.6)) *
                  rotZ(s.headRoll * std::sin(step));
  const QD need = conj(chestWorld * rig.bindLocal[NECK]) * want;
  p.neck = slerp(QD{}, need, 0.45);
  p.head = conj(rig.bindLocal[HEAD]) * conj(p.neck) * need;
  for (int side = 0; side < 2; ++side) {
    const double sign = side == 0 ? -1.0 : 1.0;  // the right arm swings forward with the left leg
    const double swing = sign * s.armSwing * std::cos(w - 2 * M_PI * s.armLag);
    ArmPose& a = p.arm[side];
    a.flex = s.armBase + swing;
    const double forward = s.armSwing > 1e-6 ? std::max(0.0, swing) / s.armSwing : 0.0;
    a.elbow = s.elbowBase + s.elbowSwing * std::pow(forward, s.elbowPeak);
    const double back = s.armSwing > 1e-6 ? std::max(0.0, -swing) / s.armSwing : 0.0;
    a.abduct = s.armAbduct - s.armCross * forward + s.armOut * back;
    a.twist = s.armTwist;
    a.clavicleForward = 0.12 * swing;
    a.clavicleUp = 0.02;
    a.wristFlex = 0.08 + 0.05 * forward;
    a.fingers = s.fingers;
    a.thumb = 0.2;
  }
  p.cloth = p.pelvis;
}

// Catmull-Rom through evenly spaced keys over [0, 1].
double throughKeys(const double* k, int count, double s) {
  const double x = clamp01(s) * (count - 1);
  const int i = std::min(static_cast<int>(x), count - 2);
  const double u = x - i;
  const double p0 = k[std::max(i - 1, 0)], p1 = k[i], p2 = k[i + 1], p3 = k[std::min(i + 2, count - 1)];
  return hermite(p1, 0.5 * (p2 - p0), p2, 0.5 * (p3 - p1), u);
}

// A running swing leg: its thigh and knee angles through the swing, the
// ankle put where they carry it from the hip and eased in from the foot's
// own path after the lift-off and back onto it before the strike, where
// the two agree. Sideways the foot keeps its own path.
void runnerSwing(const Rig& rig, const Style& st, int side, double yaw, V3 hip, const FootState& f, LegPose& leg) {
  const double s = f.swing;
  const double w = st.runSwing * smoothstep(s / st.kickOnset) * (1 - smoothstep((s - 0.88) / 0.12));
  if (w <= 0) return;
  // From the push-off, trailing, to the strike ahead of the hips: the
  // shin whips forward late in the swing, the knee nearly straight while
  // the thigh is still high, then the leg sweeps back to land.
  const double thighKeys[] = {-20 * DEG, -10 * DEG, 6 * DEG, 26 * DEG, st.kneeDrive, 31 * DEG, 29 * DEG};
  const double kneeKeys[] = {
      25 * DEG, 0.6 * st.heelKick, st.heelKick, st.heelKick - 10 * DEG, 20 * DEG + st.lateKnee, st.lateKnee, 12 * DEG};
  const double thigh = throughKeys(thighKeys, 7, s), knee = std::max(0.0, throughKeys(kneeKeys, 7, s));
  const V3 ahead{std::sin(yaw), 0, std::cos(yaw)}, right{std::cos(yaw), 0, -std::sin(yaw)};
  const double along = rig.thighLength * std::sin(thigh) + rig.shinLength * std::sin(thigh - knee);
  const double down = rig.thighLength * std::cos(thigh) + rig.shinLength * std::cos(thigh - knee);
  // Folded under the body, the foot passes a little wide of the other shin.
  const double wide = (side == 0 ? -1.0 : 1.0) * 2.5 * std::pow(std::sin(M_PI * std::min(1.0, s / 0.8)), 2);
  V3 ankle = hip + ahead * along + V3{0, -down, 0} + right * (dot(leg.ankle - hip, right) + wide);
  ankle.y = std::max(ankle.y, rig.ankleHeight + 1);
  leg.ankle = lerp(leg.ankle, ankle, w);
  // The foot hangs square to the shin, toes down behind and up to land.
  const double pitch = lerpd(f.pitch, knee - thigh, w);
  leg.foot = rotY(f.yaw) * rotX(pitch) * rig.bindWorld[FOOT_R];
}

}  // namespace

std::vector<SolvedPose> buildTimeline(const Rig& rig, const Plan& plan, int t0, int t1) {
  const int n = t1 - t0 + 1;
  std::vector<BodyPose> bodies(n);
  ReachInput reach;
  reach.periodic = plan.periodic;
  reach.smoothRadius = plan.smoothRadius;
  reach.desired.resize(n);
  for (int side = 0; side < 2; ++side) {
    reach.hipAtZero[side].resize(n);
    reach.ankle[side].resize(n);
    reach.planted[side].resize(n);
  }
  FootTrack feet[2] = {plan.feet[0], plan.feet[1]};
  // Kept for the second pass, which puts a runner's swing leg where its
  // hip lands once the root's height is known.
  std::vector<FootState> footStates[2] = {std::vector<FootState>(n), std::vector<FootState>(n)};
  std::vector<Style> styles(n);
  std::vector<double> yaws(n);
  for (FootTrack& f : feet) {
    f.root = [root = plan.root](double t) {
      V3 r = root(t);
      r.y = 0;
      return r;
    };
    f.heading = plan.yaw;
  }
  for (int i = 0; i < n; ++i) {
    const double t = t0 + i;
    BodyPose& p = bodies[i];
    const Style& s = styles[i] = plan.style(t);
    const double yaw = yaws[i] = plan.yaw(t);
    const V3 r = plan.root(t);
    p.root = {r.x, 0, r.z};
    styleBody(rig, s, plan.phase(t), yaw, p);
    double height = s.height;
    if (s.bob > 0) {
      // Lowest at each foot's mid-stance.
      height -= s.bob * std::cos(4 * M_PI * (plan.phase(t) - 0.5 * s.duty));
    }
    if (plan.heightOffset) height += plan.heightOffset(t);
    for (int side = 0; side < 2; ++side) {
      const FootState f = footAt(rig, feet[side], t);
      footStates[side][i] = f;
      LegPose& leg = p.leg[side];
      leg.ankle = f.ankle;
      leg.foot = f.rotation;
      leg.toe = f.toe;
      leg.contact = f.contact;
      const double kneeYaw = 0.5 * (f.yaw + yaw);
      leg.kneeForward = rotate(rotY(kneeYaw), normalized(V3{(side == 0 ? -1.0 : 1.0) * 0.08, 0, 1}));
    }
    if (plan.adjust) plan.adjust(t, p);
    reach.desired[i] = height + p.root.y;
    for (int side = 0; side < 2; ++side) {
      const int thigh = side == 0 ? THIGH_L : THIGH_R;
      reach.hipAtZero[side][i] = V3{p.root.x, 0, p.root.z} + rotate(p.pelvis, rig.offset[thigh]);
      reach.ankle[side][i] = p.leg[side].ankle;
      // A foot about to land or just lifting holds the hips down too.
      reach.planted[side][i] =
          p.leg[side].contact != 0 || (plan.lowFeetHold && p.leg[side].ankle.y < rig.ankleHeight + 2.5);
    }
  }
  const std::vector<double> heights = clampRootHeight(rig, reach);
  std::vector<SolvedPose> out(n);
  for (int i = 0; i < n; ++i) {
    bodies[i].root.y = heights[i];
    for (int side = 0; side < 2; ++side)
      if (styles[i].runSwing > 0 && footStates[side][i].swing >= 0)
        runnerSwing(rig, styles[i], side, yaws[i], reach.hipAtZero[side][i] + V3{0, heights[i], 0}, footStates[side][i],
                    bodies[i].leg[side]);
    solveBody(rig, bodies[i], out[i]);
  }
  return out;
}
