#pragma once
// The seventeen clips of the two characters by role, what each must measure
// (frames, root travel) and which clip can follow which. How the behaviour
// plays a clip (blend, turn word, speed) comes from its own tables.
#include <vector>

#include "character/behaviour_table.h"
#include "motion/rig.h"

struct ClipSpec {
  ClipRole role;
  const char* name;  // symbol stem, e.g. "boyWalk"
  int frames;
  double travel[3];  // engine units, last frame minus first
  bool loop;
};

struct JoinSpec {
  ClipRole from, to;
  int blendTicks;  // the behaviour's blend as it starts `to` at the end of `from`
};

// Clips of a character in generation order.
const std::vector<ClipSpec>& clipSpecs(Character c);
// Every join the behaviour can produce, with its blend length.
const std::vector<JoinSpec>& joinSpecs(Character c);
const ClipSpec* findSpec(Character c, ClipRole role);

// The behaviour's row that starts a role's clip of the character; every
// role of clipSpecs has one.
const StateStart& behaviourStart(Character c, ClipRole role);
// Played with the half-turn word.
bool clipTurns(Character c, ClipRole role);

// Authors every clip of the character (in clipSpecs order).
std::vector<RawClip> buildClips(const Rig& rig);
