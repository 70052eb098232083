#pragma once
// The behaviour state machines: which clip the character plays next, and
// how it steers while it walks or runs.
#include <cstdint>

#include "character/behaviour_table.h"
#include "character/catalogue.h"
#include "motion/math.h"

struct BehaviourState {
  int32_t state;              // state kept between ticks
  int32_t pendingState;       // state to enter once a stopping clip has played, or -1
  int32_t loopState;          // looping state whose clip was last started
  int32_t decisionCountdown;  // clip wraps left before the next random decision
  int32_t turnRate;           // steering per tick at animation speed 100, angle units
};

extern BehaviourState behaviourState;
// Translation of bone 0 after the last behaviour tick; the camera follows it.
extern Vec4 characterPosition;

// Both characters start walking, the first decision ten wraps away.
void resetBehaviour(BehaviourState& state);

// Picks the skeleton (the girl's for CHARACTER_GIRL, the boy's for anything
// else) and starts its walk without blending on motionPlayer.
void initCharacter(int32_t character);

// One tick: steering allowance from the state passed in, the player's tick
// into matrices, at a wrap the next state and its clip, the turn, and the
// position of bone 0. Returns the state to keep.
int tickBehaviour(Vec4& position, Mat4* matrices, int state, int32_t& pendingState, int32_t& loopState, int turn);

// The state chosen at a wrap: counts down, and once the countdown has run
// out rolls the shared random generator.
int chooseNextState(int32_t& pendingState);

// Frames per tick for a clip started at this animation speed, clamped into
// 1..100 first, and at a state's further speed factor (the boy's
// turn-around plays at nine tenths), rounded to single precision once.
float clipSpeed(int animationSpeed, double speedFactor = 1.0);
// The tick's turn amount for a steering rate.
int steeringAmount(int turn, int animationSpeed);

// The character rows the behaviour and the character buffers read: the
// catalogue unless a test substitutes CHARACTER_COUNT rows of its own
// (null puts the catalogue back).
void setBehaviourCharacters(const CharacterEntry* rows);
const CharacterEntry* behaviourCharacters();
// The character type initCharacter last set up; the tables follow it, so a
// changed setting never drives one character's skeleton with the other's
// clips.
int32_t behaviourCharacter();
