/*
 * Drives motionPlayer from a small state machine for each character. initCharacter picks the
 * character and starts the walk; from then on tickBehaviour advances the player and, when a clip
 * wraps, passes the state from chooseNextState to startBoyState or startGirlState, which start the
 * clip and return the state to keep. chooseNextState reads behaviourState directly while the
 * others work on what they are passed, so the two agree only if the caller passes that struct's
 * fields and stores the returned state back in it.
 */
#include "character/behaviour.h"

#include "base/random.h"
#include "base/trace.h"
#include "motion/player.h"
#include "motion/skeleton.h"
#include "runtime/scene_state.h"

BehaviourState behaviourState;
Vec4 characterPosition;

namespace {

const CharacterEntry* rows = characterCatalogue;
int currentCharacter = 0;

constexpr int HALF_TURN = 0x8000;

// The row whose skeleton the player drives: the girl's for 2, the boy's for
// every other selchara, none included.
const CharacterEntry& skeletonRow(int selchara) { return rows[selchara == 2 ? 2 : 1]; }

// The motion player needs a positive speed below every clip's length.
int clampedSpeed(int animationSpeed) {
  return animationSpeed < 1 ? 1 : (animationSpeed > 100 ? 100 : animationSpeed);
}

void start(const MotionClip* clip, int turnWord, float speed, int blendTicks) {
  // Data without the role starts nothing: the clip playing goes on looping.
  if (clip) startClip(motionPlayer, clip, turnWord, speed, blendTicks);
}

// Returns the state that the next wrap starts from, not the one now playing: 20 starts the jump
// and returns 21, 21 the landing and returns 22, 22 the recovery and returns loopState. Only 0 and
// 5 write loopState, which is how a jump or turn finds its way back.
int startBoyState(int s, int32_t& loopState) {
  const CharacterClips* clips = skeletonRow(currentCharacter).clips;
  if (!clips) return s;
  const float speed = clipSpeed(sceneState.animationSpeed);
  switch (s) {
    case 0:
      start(clips->walk, 0, speed, loopState == 0 ? 0 : 20);
      loopState = 0;
      return 0;
    case 5:
      // After a jump or turn-around loopState is still 5, so the run resumes without a blend;
      // coming from the walk it blends over 10 ticks.
      start(clips->run, 0, speed, loopState == 5 ? 0 : 10);
      loopState = 5;
      return 5;
    case 10:
      start(clips->turnAround, HALF_TURN, turnAroundSpeed(sceneState.animationSpeed), 3);
      return loopState;
    case 20:
      start(clips->jump, 0, speed, 5);
      return 21;
    case 21:
      start(clips->jumpLand, 0, speed, 5);
      return 22;
    case 22:
      start(clips->jumpRecover, 0, speed, 5);
      return loopState;
    default:
      return s;
  }
}

int startGirlState(int s, int32_t& pendingState, int32_t& loopState) {
  const CharacterClips* clips = skeletonRow(currentCharacter).clips;
  if (!clips) return s;
  const float speed = clipSpeed(sceneState.animationSpeed);
  // A pending stop turns a walk into stopWalk and the run into stopRun.
  if (pendingState != -1 && s >= 0) {
    // With pendingState 30, a chosen 0 becomes 2: stopWalk plays, 30 is kept as the state, and
    // pendingState returns to -1 so that the next wrap is not turned into a stop again.
    if (s <= 1)
      s = 2;
    else if (s == 6)
      s = 7;
  }
  int keep;
  switch (s) {
    case 0:
      start(clips->walk, 0, speed, loopState == 0 ? 0 : 10);
      loopState = 0;
      return 0;
    case 1:
      start(clips->walkSlowing, 0, speed, loopState == 1 ? 5 : 10);
      loopState = 1;
      return 1;
    case 2:
      start(clips->stopWalk, 0, speed, 5);
      keep = pendingState;
      pendingState = -1;
      return keep;
    case 5:
      start(clips->startRun, 0, speed, 10);
      return 6;
    case 6:
      start(clips->run, 0, speed, loopState == 6 ? 5 : 10);
      loopState = 6;
      return 6;
    case 7:
      start(clips->stopRun, 0, speed, 5);
      keep = pendingState;
      pendingState = -1;
      return keep;
    case 10:
      start(clips->turnAroundA, HALF_TURN, speed, 10);
      return loopState;
    case 11:
      start(clips->turnAroundB, HALF_TURN, speed, 10);
      return loopState;
    case 30:
      start(clips->stand, 0, speed, loopState == 30 ? 5 : 10);
      loopState = 30;
      return 30;
    case 31:
      start(clips->idleA, 0, speed, 5);
      return 30;
    case 32:
      start(clips->idleB, 0, speed, 5);
      return 30;
    default:
      return s;
  }
}

// The state kept runs ahead of the clip: 21 is held while the jump plays and 22 while the landing
// does, so the boy steers through both. The girl already holds the pending 30 during stopWalk and
// stopRun, so she does not steer in them.
bool steeringAllowed(int selchara, int state) {
  if (selchara == 1) return state == 0 || state == 5 || state == 21 || state == 22;
  if (selchara == 2) return (state >= 0 && state <= 2) || (state >= 5 && state <= 7);
  return false;
}

}  // namespace

void setBehaviourCharacters(const CharacterEntry* entries) { rows = entries ? entries : characterCatalogue; }
const CharacterEntry* behaviourCharacters() { return rows; }
int behaviourCharacter() { return currentCharacter; }

float clipSpeed(int animationSpeed) {
  // One rounding to single precision, after the product.
  return static_cast<float>(static_cast<long double>(clampedSpeed(animationSpeed)) *
                            static_cast<long double>(0.00999999977f));
}

float turnAroundSpeed(int animationSpeed) {
  return static_cast<float>(static_cast<long double>(clampedSpeed(animationSpeed)) *
                            static_cast<long double>(0.00999999977f) * static_cast<long double>(0.899999976f));
}

int steeringAmount(int turn, int animationSpeed) {
  // Only the low 16 bits count, read as signed, so 0xff80 is -128. At speed 50 a turn of 128 gives
  // 64; the division drops fractions toward zero, so left and right stay symmetric.
  const int word = static_cast<int16_t>(static_cast<uint16_t>(turn & 0xffff));
  return word * clampedSpeed(animationSpeed) / 100;
}

void resetBehaviour(BehaviourState& state) { state = BehaviourState{0, -1, 0, 10, 128}; }

void initCharacter(int selchara) {
  currentCharacter = selchara;
  const CharacterEntry& row = skeletonRow(selchara);
  trace(selchara == 2 ? "girl skelton initialized\n" : "boy skelton initialized\n");
  motionPlayer.boneTable = row.boneTable;
  if (row.clips) start(row.clips->walk, 0, clipSpeed(sceneState.animationSpeed), 0);
}

int tickBehaviour(Vec4& position, Mat4* matrices, int state, int32_t& pendingState, int32_t& loopState, int turn) {
  // Steering is decided by the state the tick starts in.
  const int amount = steeringAllowed(currentCharacter, state) ? turn : 0;
  resetMatrixStack();
  resetQuaternionStack();
  if (!motionPlayer.clip || !motionPlayer.boneTable || !matrices) return state;

  int s = state;
  // A result of 1 marks a wrap; on other ticks the state passes through unchanged.
  if (tickPlayer(matrices, motionPlayer) == 1) {
    s = chooseNextState(pendingState);
    s = currentCharacter == 1 ? startBoyState(s, loopState) : startGirlState(s, pendingState, loopState);
  }
  turnPlayer(motionPlayer, steeringAmount(amount, sceneState.animationSpeed));
  const float* row3 = matrices[0].m[3];
  position = Vec4{row3[0], row3[1], row3[2], row3[3]};
  return s;
}

int chooseNextState(int32_t& pendingState) {
  BehaviourState& b = behaviourState;
  b.decisionCountdown -= 1;
  // Nothing refills the countdown but a decision below. Set to 5, it lets four wraps pass and
  // rolls on the fifth; once run out, each wrap rolls until a decision sets it again.
  if (b.decisionCountdown > 0) return b.state;

  if (currentCharacter == 1) {
    pendingState = -1;
    // A change returns early and takes fewer draws, while a walking boy who stays in state 0 uses
    // all three, though the last two cannot affect him. Dropping or reordering a draw shifts the
    // sequence for everything that shares the generator.
    const int r1 = nextRandom();
    if (r1 % 5 == 0 && b.state < 10) {
      if (b.state == 0) {
        b.decisionCountdown = 5;
        return 5;  // walk to run
      }
      if (b.state == 5) {
        b.decisionCountdown = 5;
        return 0;  // run to walk
      }
    }
    const int r2 = nextRandom();
    if (r2 % 4 == 0 && b.state == 5) {
      b.decisionCountdown = 5;
      return 20;  // jump
    }
    const int r3 = nextRandom();
    if (r3 % 3 == 0 && b.state == 5) {
      b.turnRate = -b.turnRate;
      b.decisionCountdown = 5;
      return 10;  // turn around
    }
    return b.state;
  }

  if (currentCharacter == 2) {
    int r;
    switch (b.state) {
      case 0:
        r = nextRandom() % 100;
        if (r < 40) {
          pendingState = 30;
          // Two wraps, because the first must start the stand and set loopState to 30. A
          // turn-around rolled on the second then returns to 30 rather than to the walk.
          b.decisionCountdown = 2;
          return 0;  // becomes stopWalk
        }
        if (r < 70) {
          // The very next wrap decides again, and state 1 then stops without a draw, so
          // walkSlowing plays once before stopWalk.
          b.decisionCountdown = 1;
          return 1;
        }
        return 0;
      case 1:
        pendingState = 30;
        b.decisionCountdown = 2;
        return 1;  // becomes stopWalk
      case 6:
        r = nextRandom() % 100;
        if (r < 50) {
          pendingState = 30;
          b.decisionCountdown = 2;
          return 6;  // becomes stopRun
        }
        return 6;
      case 30:
        // The limits are cumulative: 20 in 100 for each idle clip, 10 for each turn-around, 5 each
        // for walk, slowing walk and run, and the remaining 25 keep standing.
        r = nextRandom() % 100;
        if (r < 20) return 31;
        if (r < 40) return 32;
        if (r < 50) {
          // The steering changes sides along with the half turn.
          b.turnRate = -b.turnRate;
          return 10;
        }
        if (r < 60) {
          b.turnRate = -b.turnRate;
          return 11;
        }
        if (r < 65) {
          b.decisionCountdown = 5;
          return 0;
        }
        if (r < 70) {
          b.decisionCountdown = 1;
          return 1;
        }
        if (r < 75) {
          b.decisionCountdown = 5;
          return 5;
        }
        return 30;
      default:
        return b.state;
    }
  }
  return b.state;
}
