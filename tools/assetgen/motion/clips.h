#pragma once
// The seventeen clips of the two characters by role, what each must measure
// (frames, root travel) and which clip can follow which.
#include <vector>

#include "motion/rig.h"

enum Role {
  WALK, RUN, TURN_AROUND, JUMP, JUMP_LAND, JUMP_RECOVER,
  WALK_SLOWING, STOP_WALK, START_RUN, STOP_RUN, TURN_AROUND_A, TURN_AROUND_B, STAND, IDLE_A, IDLE_B,
  ROLE_COUNT
};

struct ClipSpec {
  Role role;
  const char* name;    // symbol stem, e.g. "boyWalk"
  int frames;
  double travel[3];    // engine units, last frame minus first
  bool loop;
  bool turns;          // played with the half-turn word
  double speedFactor;  // the behaviour's extra speed factor (the boy's turn-around)
};

struct JoinSpec {
  Role from, to;
  int blendTicks;
};

// Clips of a character in generation order.
const std::vector<ClipSpec>& clipSpecs(Character c);
// Every join the behaviour can produce, with its blend length.
const std::vector<JoinSpec>& joinSpecs(Character c);
const ClipSpec* findSpec(Character c, Role role);

// Authors every clip of the character (in clipSpecs order).
std::vector<RawClip> buildClips(const Rig& rig);
