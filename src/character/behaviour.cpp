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
int32_t currentCharacter = CHARACTER_NONE;

// The first decision comes at the tenth wrap of the walk.
constexpr int32_t FIRST_DECISION_COUNTDOWN = 10;
constexpr int32_t STARTING_TURN_RATE = 128;

// The row whose skeleton the player drives: the girl's for the girl, the
// boy's for every other character type, none included.
const CharacterEntry& skeletonRow(int32_t character) {
  return rows[character == CHARACTER_GIRL ? CHARACTER_GIRL : CHARACTER_BOY];
}

// The motion player needs a positive speed below every clip's length.
int clampedSpeed(int animationSpeed) { return animationSpeed < 1 ? 1 : (animationSpeed > 100 ? 100 : animationSpeed); }

void start(const MotionClip* clip, int turnWord, float speed, int blendTicks) {
  // Data without the role starts nothing: the clip playing goes on looping.
  if (clip) startClip(motionPlayer, clip, turnWord, speed, blendTicks);
}

// A pending stop turns the girl's walks into stopWalk and her run into
// stopRun.
int withPendingStop(int s) {
  if (s == GIRL_WALK || s == GIRL_WALK_SLOWING) return GIRL_STOP_WALK;
  if (s == GIRL_RUN) return GIRL_STOP_RUN;
  return s;
}

// Starts the clip of state s by the character's table; returns the state to
// keep while it plays.
int startState(int s, int32_t& pendingState, int32_t& loopState) {
  const CharacterClips* clips = skeletonRow(currentCharacter).clips;
  if (!clips) return s;
  // Only the girl's decisions leave a stop pending.
  if (currentCharacter != CHARACTER_BOY && pendingState != NO_PENDING_STATE) s = withPendingStop(s);
  const StateStart* row = findStateStart(stateStarts(currentCharacter), s);
  if (!row) return s;
  start(roleClip(*clips, row->role), row->turnWord, clipSpeed(sceneState.settings.animationSpeed, row->speedFactor),
        startBlendTicks(*row, loopState));
  if (row->loops) loopState = row->state;
  if (row->kept == KEEP_LOOP_STATE) return loopState;
  if (row->kept == KEEP_PENDING_STATE) {
    const int kept = pendingState;
    pendingState = NO_PENDING_STATE;
    return kept;
  }
  return row->kept;
}

bool steeringAllowed(int32_t character, int state) {
  if (character != CHARACTER_BOY && character != CHARACTER_GIRL) return false;
  const StateStart* row = findStateStart(stateStarts(character), state);
  return row && row->steers;
}

}  // namespace

void setBehaviourCharacters(const CharacterEntry* entries) { rows = entries ? entries : characterCatalogue; }
const CharacterEntry* behaviourCharacters() { return rows; }
int32_t behaviourCharacter() { return currentCharacter; }

float clipSpeed(int animationSpeed, double speedFactor) {
  // One rounding to single precision, after the product; a factor of 1
  // leaves the product as it is.
  return static_cast<float>(static_cast<long double>(clampedSpeed(animationSpeed)) *
                            static_cast<long double>(0.00999999977f) *
                            static_cast<long double>(static_cast<float>(speedFactor)));
}

int steeringAmount(int turn, int animationSpeed) {
  // Only the low 16 bits count, read as signed, so 0xff80 is -128. At speed 50 a turn of 128 gives
  // 64; the division drops fractions toward zero, so left and right stay symmetric.
  const int word = static_cast<int16_t>(static_cast<uint16_t>(turn & 0xffff));
  return word * clampedSpeed(animationSpeed) / 100;
}

void resetBehaviour(BehaviourState& state) {
  state =
      BehaviourState{STARTING_STATE, NO_PENDING_STATE, STARTING_STATE, FIRST_DECISION_COUNTDOWN, STARTING_TURN_RATE};
}

void initCharacter(int32_t character) {
  currentCharacter = character;
  const CharacterEntry& row = skeletonRow(character);
  trace(character == CHARACTER_GIRL ? "girl skelton initialized\n" : "boy skelton initialized\n");
  motionPlayer.boneTable = row.boneTable;
  if (row.clips) start(row.clips->walk, 0, clipSpeed(sceneState.settings.animationSpeed), 0);
}

int tickBehaviour(Vec4& position, Mat4* matrices, int state, int32_t& pendingState, int32_t& loopState, int turn) {
  // Steering is decided by the state the tick starts in.
  const int amount = steeringAllowed(currentCharacter, state) ? turn : 0;
  resetMatrixStack();
  resetQuaternionStack();
  if (!motionPlayer.clip || !motionPlayer.boneTable || !matrices) return state;

  int s = state;
  if (tickPlayer(matrices, motionPlayer) == 1) {
    s = chooseNextState(pendingState);
    s = startState(s, pendingState, loopState);
  }
  turnPlayer(motionPlayer, steeringAmount(amount, sceneState.settings.animationSpeed));
  const float* row3 = matrices[0].m[3];
  position = Vec4{row3[0], row3[1], row3[2], row3[3]};
  return s;
}

int chooseNextState(int32_t& pendingState) {
  BehaviourState& b = behaviourState;
  b.decisionCountdown -= 1;
  if (b.decisionCountdown > 0) return b.state;

  if (currentCharacter == CHARACTER_BOY) {
    pendingState = NO_PENDING_STATE;
    const int r1 = nextRandom();
    if (r1 % 5 == 0) {
      if (b.state == BOY_WALK) {
        b.decisionCountdown = 5;
        return BOY_RUN;
      }
      if (b.state == BOY_RUN) {
        b.decisionCountdown = 5;
        return BOY_WALK;
      }
    }
    const int r2 = nextRandom();
    if (r2 % 4 == 0 && b.state == BOY_RUN) {
      b.decisionCountdown = 5;
      return BOY_JUMP;
    }
    const int r3 = nextRandom();
    if (r3 % 3 == 0 && b.state == BOY_RUN) {
      b.turnRate = -b.turnRate;
      b.decisionCountdown = 5;
      return BOY_TURN_AROUND;
    }
    return b.state;
  }

  if (currentCharacter == CHARACTER_GIRL) {
    int r;
    switch (b.state) {
      case GIRL_WALK:
        r = nextRandom() % 100;
        if (r < 40) {
          pendingState = GIRL_STAND;
          b.decisionCountdown = 2;
          return GIRL_WALK;  // becomes stopWalk
        }
        if (r < 70) {
          b.decisionCountdown = 1;
          return GIRL_WALK_SLOWING;
        }
        return GIRL_WALK;
      case GIRL_WALK_SLOWING:
        pendingState = GIRL_STAND;
        b.decisionCountdown = 2;
        return GIRL_WALK_SLOWING;  // becomes stopWalk
      case GIRL_RUN:
        r = nextRandom() % 100;
        if (r < 50) {
          pendingState = GIRL_STAND;
          b.decisionCountdown = 2;
          return GIRL_RUN;  // becomes stopRun
        }
        return GIRL_RUN;
      case GIRL_STAND:
        r = nextRandom() % 100;
        if (r < 20) return GIRL_IDLE_A;
        if (r < 40) return GIRL_IDLE_B;
        if (r < 50) {
          b.turnRate = -b.turnRate;
          return GIRL_TURN_AROUND_A;
        }
        if (r < 60) {
          b.turnRate = -b.turnRate;
          return GIRL_TURN_AROUND_B;
        }
        if (r < 65) {
          b.decisionCountdown = 5;
          return GIRL_WALK;
        }
        if (r < 70) {
          b.decisionCountdown = 1;
          return GIRL_WALK_SLOWING;
        }
        if (r < 75) {
          b.decisionCountdown = 5;
          return GIRL_START_RUN;
        }
        return GIRL_STAND;
      default:
        return b.state;
    }
  }
  return b.state;
}
