#pragma once
// Hair and cloth chains that follow the body: Verlet particles at the chain
// joints, held to their bone lengths, pulled toward their rest shape, kept
// off the head and the legs, then read back as bone rotations.
#include <vector>

#include "motion/rig.h"

// Simulates every chain over the whole timeline (each frame's body already
// solved) and writes the chain bones' local rotations into it. fps is the
// timeline's own frame rate. The first settleFrames frames are held still
// before the first frame so that the chains start at rest.
void simulateSecondary(const Rig& rig, std::vector<SolvedPose>& timeline, double fps, int settleFrames);

// Bones whose rotation the simulation writes.
bool isSecondaryBone(int bone);

// Closes a loop on the chain bones: frames, simulated after at least one
// loop before them, fade into before, the same frames simulated one loop
// earlier, so that the last frame is the first one.
void closeSecondaryLoop(std::vector<SolvedPose>& frames, const std::vector<SolvedPose>& before);
