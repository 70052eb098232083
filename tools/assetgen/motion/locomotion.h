#pragma once
// Locomotion: a clip is planned as a root path, a heading, foot tracks and a
// gait style that vary over time; the timeline builder turns the plan into
// solved poses (feet by IK, hips lowered where a leg would over-stretch).
#include <functional>
#include <vector>

#include "motion/footwork.h"
#include "motion/rig.h"

// How a body moves in one gait; styles are blended for transitions. Angles
// in radians, lengths in data units, times in frames.
struct Style {
  double duty = 0.6;  // stance share of the cycle
  double strike = 0, toeOff = 0, flatAt = 0.15, heelOffAt = 0.6;
  double swingHeight = 0;
  double stepWidth = 0;  // ankle ground point from the centre line
  double toeOut = 0;
  double plantAt = 0.4;  // share of stance with the ankle under the hip
  double height = 0;     // wanted root height
  double bob = 0;        // run: dip at mid-stance
  double pelvisYaw = 0, pelvisRoll = 0, pelvisTilt = 0, lean = 0, sway = 0;
  double thoraxCounter = 1.3;  // share of the pelvis's yaw the thorax turns back
  // Share of the pelvis's roll the spine and chest roll back: above 1 tilts
  // the shoulders against the hips, as a walker's weight shifts.
  double shoulderCounter = 0.85;
  double chestLean = 0;
  double armSwing = 0, armLag = 0.04, armBase = 0, elbowBase = 0.2, elbowSwing = 0, armAbduct = 0.1;
  // Power of the arm's forward share that adds elbowSwing: above 1 keeps the
  // extra bend to the front of the swing.
  double elbowPeak = 1;
  double armCross = 0;     // hands swing in across the body as they come forward
  double armOut = 0;       // and out from it as they go back
  double armTwist = 0.15;  // about the arm's length; below zero turns the palms in towards the body
  double headPitch = 0, headNod = 0;
  // The head's lean and turn with the steps, once a cycle: toward the
  // leg she stands on, a little after the hips' sway.
  double headRoll = 0, headYaw = 0, headLag = 0;
  double fingers = 0.35;
  // Share of a swinging leg carried by a runner's hip and knee rather than
  // along the foot's own path: the heel kicks up behind, then the knee
  // drives forward and the shin unfolds to land. heelKick is the knee's
  // deepest bend, kneeDrive the thigh's highest swing forward, lateKnee
  // the knee's bend as the shin reaches out before the strike (radians);
  // kickOnset the share of the swing over which the kick takes over.
  double runSwing = 0, heelKick = 95 * M_PI / 180, kneeDrive = 37 * M_PI / 180, lateKnee = 4 * M_PI / 180;
  double kickOnset = 0.35;
};
Style blendStyle(const Style& a, const Style& b, double t);  // t = weight of b

struct Plan {
  std::function<V3(double)> root;       // x, z of the hips (y ignored)
  std::function<double(double)> yaw;    // heading of the body
  std::function<double(double)> phase;  // gait phase, cycles; left heel strike at integers
  std::function<Style(double)> style;
  std::function<double(double)> heightOffset;  // added to the style's height, optional
  // Last word on a frame's pose before solving: idles, gestures.
  std::function<void(double, BodyPose&)> adjust;
  FootTrack feet[2];
  bool periodic = false;    // frames t0..t1 form a loop
  int smoothRadius = 3;     // of the hips' lowering where a leg is short
  bool lowFeetHold = true;  // a swinging foot near the ground holds the hips down too
  double fps = 25;
};

// Poses at integer frames t0..t1 (inclusive).
std::vector<SolvedPose> buildTimeline(const Rig& rig, const Plan& plan, int t0, int t1);

// Stances of one foot for a cyclic gait between times a and b: plants where
// the phase passes an integer (left) or half-integer (right), grounded under
// the hip at the style's plantAt share of the stance.
void addCyclicStances(const Rig& rig, const Plan& plan, int side, double a, double b, FootTrack* track);
// The stance that a cyclic gait would give for the foot plant at time t.
Stance cyclicStance(const Rig& rig, const Plan& plan, int side, double plantTime);
// Time at which the phase reaches the value (bisection within [a, b]).
double timeAtPhase(const Plan& plan, double phase, double a, double b);
