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

// Spreads the difference between the last and the first frame of a loop over
// the loop, so that it closes exactly on the chain bones.
void closeSecondaryLoop(std::vector<SolvedPose>& frames);
