#pragma once
// What the clip authoring of both characters shares: building loops and
// one-shots from plans, easing their ends onto the clips they join, and the
// gait styles.
#include <vector>

#include "motion/clips.h"
#include "motion/locomotion.h"

struct Styles {
  Style walk, run, stand;
};

// The clip of a role, named and flagged by its ClipSpec and the behaviour.
RawClip makeClip(Character c, ClipRole role, std::vector<SolvedPose> frames, double fps);

// Eases the first or last frames onto a pose another clip starts or ends
// with, so that the join has no gap; the ramp is short and the poses are
// already close, so it only removes what is left. A leg whose foot is still
// on the ground keeps its pose until the last frame, so the foot stays put.
void matchEnd(const Rig& rig, std::vector<SolvedPose>& frames, const SolvedPose& target, int ramp, bool turned);

// The first frames taken from the pose the clip follows, easing into the
// clip's own motion: for a join whose blend is too short to hide a swinging
// limb that the two clips place differently. A leg whose foot is on the
// ground keeps its own pose, so that the foot stays where it is planted.
void matchStart(const Rig& rig, std::vector<SolvedPose>& frames, const SolvedPose& from, int ramp);

// A loop: built over one period, then repeated (moved back by its travel)
// ahead of itself so the hair and cloth settle into their periodic swing.
std::vector<SolvedPose> buildLoop(const Rig& rig, Plan plan, int frames);

// A one-shot clip: frames 0..frames-1 of the plan, with the plan's own
// earlier frames (from lead) run through the simulation first.
std::vector<SolvedPose> buildOneShot(const Rig& rig, const Plan& plan, int frames, int lead);

// A one-shot whose root height is pinned at its first and/or last frame to
// the clip it joins: a ramped offset is folded into the plan before the legs
// are solved, so the feet stay where they were planted.
std::vector<SolvedPose> buildPinned(const Rig& rig, Plan plan, int frames, int lead, const double* startHeight,
                                    const double* endHeight, int ramp);

// Lowers a loop's root near its seam so that its first frame sits at the
// wanted height; lowering never over-stretches a leg.
std::vector<SolvedPose> buildLoopAtHeight(const Rig& rig, Plan plan, int frames, double height);

// A loop raised or lowered as a whole so that its first frame sits at the
// wanted height: every step alike, unlike buildLoopAtHeight.
std::vector<SolvedPose> buildLoopRaised(const Rig& rig, Plan plan, int frames, double height);

// 1 at centre, falling along a half cosine to 0 at halfWidth either side.
double bumpWindow(double t, double centre, double halfWidth);

// The same plan with every event d frames later.
Plan delayed(const Plan& p, double d);

// A steady gait whose frame 0 is at the given phase of its cycle.
Plan cyclicPlan(const Style& style, double cycle, double speed, double fps = 25, double phase0 = 0);

// Replaces both feet's stances with the gait's own between times a and b.
void addCyclicFeet(const Rig& rig, Plan& p, double a, double b);

// The clips of one character, in no particular order.
std::vector<RawClip> buildBoyClips(const Rig& rig);
std::vector<RawClip> buildGirlClips(const Rig& rig);
