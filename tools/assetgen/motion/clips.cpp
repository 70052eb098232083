#include "motion/clips.h"

#include <cstdio>
#include <cstdlib>

#include "motion/clip_authoring.h"

namespace {

// A loop's frame count includes the seam at both ends: the run's cycle of 17 frames takes 18. The
// jump's three clips share their seam frames too, so 24 + 5 + 23 frames cover a sequence of 50.
const std::vector<ClipSpec> BOY_SPECS = {
    {ROLE_WALK, "boyWalk", 51, {0.000, 0.000, 2.013}, true},
    {ROLE_RUN, "boyRun", 18, {0.000, 0.000, 1.975}, true},
    {ROLE_TURN_AROUND, "boyTurnAround", 17, {-0.072, -0.102, -0.122}, false},
    {ROLE_JUMP, "boyJump", 24, {0.016, 0.638, 3.451}, false},
    {ROLE_JUMP_LAND, "boyJumpLand", 5, {0.002, -0.120, 0.485}, false},
    {ROLE_JUMP_RECOVER, "boyJumpRecover", 23, {0.013, -0.223, 2.272}, false},
};
const std::vector<ClipSpec> GIRL_SPECS = {
    {ROLE_WALK, "girlWalk", 33, {0.000, 0.000, 1.100}, true},
    {ROLE_RUN, "girlRun", 21, {0.000, 0.000, 1.930}, true},
    {ROLE_STAND, "girlStand", 250, {0.000, 0.000, 0.000}, true},
    {ROLE_WALK_SLOWING, "girlWalkSlowing", 55, {0.000, 0.000, 1.750}, false},
    {ROLE_STOP_WALK, "girlStopWalk", 24, {0.007, 0.005, 0.101}, false},
    {ROLE_START_RUN, "girlStartRun", 16, {-0.005, 0.083, 0.954}, false},
    {ROLE_STOP_RUN, "girlStopRun", 43, {0.013, -0.078, 0.620}, false},
    {ROLE_TURN_AROUND_A, "girlTurnAroundA", 40, {0.082, 0.000, -0.201}, false},
    {ROLE_TURN_AROUND_B, "girlTurnAroundB", 40, {-0.032, 0.000, -0.201}, false},
    {ROLE_IDLE_A, "girlIdleA", 150, {0.000, 0.000, 0.000}, false},
    {ROLE_IDLE_B, "girlIdleB", 370, {0.000, 0.000, 0.000}, false},
};

// The generator's character as the saver stores and draws it.
CharacterType characterTypeOf(Character c) { return c == Character::BOY ? CHARACTER_BOY : CHARACTER_GIRL; }

// A join as the behaviour makes it: `to` starts at the end of `from` while
// loopState holds the state of `loop`, and blends as the behaviour's table
// has it. A one-shot keeps the loop it was started from.
JoinSpec join(Character c, ClipRole from, ClipRole to, ClipRole loop) {
  // `from` has no part in the blend. The boy's turn-around into the run and the run into itself
  // pass the same row and the same state, and so ask for the same blend.
  const StateStart& next = behaviourStart(c, to);
  const StateStart& looping = behaviourStart(c, loop);
  // Checks the behaviour's row, not the loop flag of the ClipSpec; the state passed on below has
  // to be one that loopState can hold.
  if (!looping.loops) {
    std::fprintf(stderr, "assetgen motion: join %d -> %d: role %d is no loop\n", from, to, loop);
    std::abort();
  }
  return {from, to, startBlendTicks(next, looping.state)};
}
// A join out of a loop.
JoinSpec join(Character c, ClipRole from, ClipRole to) { return join(c, from, to, from); }

// Joins that leave a one-shot name the run as their loop, since the turn-around and the whole jump
// chain start from it. The short form would take the one-shot itself as the loop and abort.
std::vector<JoinSpec> boyJoins() {
  const Character c = Character::BOY;
  return {
      join(c, ROLE_WALK, ROLE_WALK),
      join(c, ROLE_WALK, ROLE_RUN),
      join(c, ROLE_RUN, ROLE_RUN),
      join(c, ROLE_RUN, ROLE_WALK),
      join(c, ROLE_RUN, ROLE_TURN_AROUND),
      join(c, ROLE_RUN, ROLE_JUMP),
      join(c, ROLE_TURN_AROUND, ROLE_RUN, ROLE_RUN),
      join(c, ROLE_JUMP, ROLE_JUMP_LAND, ROLE_RUN),
      join(c, ROLE_JUMP_LAND, ROLE_JUMP_RECOVER, ROLE_RUN),
      join(c, ROLE_JUMP_RECOVER, ROLE_RUN, ROLE_RUN),
  };
}

std::vector<JoinSpec> girlJoins() {
  const Character c = Character::GIRL;
  // The walk slowing down uses the short form although its ClipSpec is not flagged as a loop, so
  // its row in the behaviour must loop. The start of the run is entered from standing, so its join
  // into the run still blends as from the standing loop.
  std::vector<JoinSpec> j = {
      join(c, ROLE_WALK, ROLE_WALK),
      join(c, ROLE_WALK, ROLE_WALK_SLOWING),
      join(c, ROLE_WALK, ROLE_STOP_WALK),
      join(c, ROLE_WALK_SLOWING, ROLE_STOP_WALK),
      join(c, ROLE_STOP_WALK, ROLE_STAND, ROLE_WALK),
      join(c, ROLE_START_RUN, ROLE_RUN, ROLE_STAND),
      join(c, ROLE_RUN, ROLE_RUN),
      join(c, ROLE_RUN, ROLE_STOP_RUN),
      join(c, ROLE_STOP_RUN, ROLE_STAND, ROLE_RUN),
  };
  // Standing, an idle or a turn-around ends on the standing pose and is
  // followed by whatever the standing decision picks.
  const ClipRole standers[] = {ROLE_STAND, ROLE_IDLE_A, ROLE_IDLE_B, ROLE_TURN_AROUND_A, ROLE_TURN_AROUND_B};
  const ClipRole next[] = {ROLE_STAND,         ROLE_IDLE_A, ROLE_IDLE_B,       ROLE_TURN_AROUND_A,
                           ROLE_TURN_AROUND_B, ROLE_WALK,   ROLE_WALK_SLOWING, ROLE_START_RUN};
  // Every pairing is listed, a clip followed by itself included: 5 * 8 = 40 joins on top of the 9
  // above.
  for (ClipRole from : standers)
    for (ClipRole to : next) j.push_back(join(c, from, to, ROLE_STAND));
  return j;
}

const std::vector<JoinSpec> BOY_JOINS = boyJoins();
const std::vector<JoinSpec> GIRL_JOINS = girlJoins();

}  // namespace

const std::vector<ClipSpec>& clipSpecs(Character c) { return c == Character::BOY ? BOY_SPECS : GIRL_SPECS; }
const std::vector<JoinSpec>& joinSpecs(Character c) { return c == Character::BOY ? BOY_JOINS : GIRL_JOINS; }

// Null when the character has no such clip, as for the boy and ROLE_STAND.
const ClipSpec* findSpec(Character c, ClipRole role) {
  for (const ClipSpec& s : clipSpecs(c))
    if (s.role == role) return &s;
  return nullptr;
}

const StateStart& behaviourStart(Character c, ClipRole role) {
  const StateStart* row = findRoleStart(stateStarts(characterTypeOf(c)), role);
  if (!row) {
    std::fprintf(stderr, "assetgen motion: the behaviour starts no clip of role %d\n", role);
    std::abort();
  }
  return *row;
}

bool clipTurns(Character c, ClipRole role) { return behaviourStart(c, role).turnWord != 0; }

std::vector<RawClip> buildClips(const Rig& rig) {
  const Character c = rig.skeleton.character;
  std::vector<RawClip> built = c == Character::BOY ? buildBoyClips(rig) : buildGirlClips(rig);
  // In clipSpecs order.
  std::vector<RawClip> ordered;
  // Clips are matched by name, so each must carry exactly the name in its spec. The builders can
  // then author in whatever order their clips depend on one another.
  for (const ClipSpec& s : clipSpecs(c))
    for (RawClip& clip : built)
      if (clip.name == s.name) ordered.push_back(std::move(clip));
  return ordered;
}
