#pragma once
// The behaviour's state numbers and, per character, what starting a state
// does: its clip, blend, turn word and speed, and the state kept while the
// clip plays. Header only and free of the compiled-in data, so that the
// asset generator checks its joins against the same blend lengths.
#include <cstdint>
#include <span>

#include "character/catalogue.h"

// The states. They are kept between ticks and compared in the decisions, so
// the numbers are part of the behaviour; the two characters share only the
// walk's.
enum BehaviourStateId : int32_t {
  NO_PENDING_STATE = -1,  // pendingState while no stop is pending
  BOY_WALK = 0,
  BOY_RUN = 5,
  BOY_TURN_AROUND = 10,
  BOY_JUMP = 20,
  BOY_JUMP_LAND = 21,
  BOY_JUMP_RECOVER = 22,
  GIRL_WALK = 0,
  GIRL_WALK_SLOWING = 1,
  GIRL_STOP_WALK = 2,
  GIRL_START_RUN = 5,
  GIRL_RUN = 6,
  GIRL_STOP_RUN = 7,
  GIRL_TURN_AROUND_A = 10,
  GIRL_TURN_AROUND_B = 11,
  GIRL_STAND = 30,
  GIRL_IDLE_A = 31,
  GIRL_IDLE_B = 32,
};
// Both characters start walking.
constexpr int32_t STARTING_STATE = BOY_WALK;
static_assert(BOY_WALK == GIRL_WALK);

// The state kept while a one-shot clip plays, where it is not a fixed one.
enum KeptState : int32_t {
  KEEP_LOOP_STATE = -2,     // loopState: back to the loop it was started from
  KEEP_PENDING_STATE = -3,  // pendingState, which the start clears
};

// Turn word of the turn-arounds: a half turn, made when the clip wraps.
constexpr int32_t HALF_TURN = 0x8000;

// What starting a state does. A loop keeps itself and becomes loopState; it
// blends over repeatBlendTicks when loopState already holds it, over
// blendTicks otherwise. A one-shot blends over blendTicks (repeatBlendTicks
// is the same) and leaves loopState alone.
struct StateStart {
  int32_t state;
  ClipRole role;
  bool loops;
  int32_t kept;  // a state number or a KeptState
  int32_t blendTicks;
  int32_t repeatBlendTicks;
  int32_t turnWord;
  double speedFactor;  // on the animation speed, multiplied in single precision
  bool steers;         // ticks that start in this state steer
};

// clang-format off
inline constexpr StateStart BOY_STATE_STARTS[] = {
    // state          role               loops  kept              blend repeat turn word  speed  steers
    {BOY_WALK,         ROLE_WALK,         true,  BOY_WALK,         20,   0,     0,         1.0,   true},
    {BOY_RUN,          ROLE_RUN,          true,  BOY_RUN,          10,   0,     0,         1.0,   true},
    {BOY_TURN_AROUND,  ROLE_TURN_AROUND,  false, KEEP_LOOP_STATE,  3,    3,     HALF_TURN, 0.9,   false},
    {BOY_JUMP,         ROLE_JUMP,         false, BOY_JUMP_LAND,    5,    5,     0,         1.0,   false},
    {BOY_JUMP_LAND,    ROLE_JUMP_LAND,    false, BOY_JUMP_RECOVER, 5,    5,     0,         1.0,   true},
    {BOY_JUMP_RECOVER, ROLE_JUMP_RECOVER, false, KEEP_LOOP_STATE,  5,    5,     0,         1.0,   true},
};

inline constexpr StateStart GIRL_STATE_STARTS[] = {
    // state            role                loops  kept                blend repeat turn word  speed  steers
    {GIRL_WALK,          ROLE_WALK,          true,  GIRL_WALK,          10,   0,     0,         1.0,   true},
    {GIRL_WALK_SLOWING,  ROLE_WALK_SLOWING,  true,  GIRL_WALK_SLOWING,  10,   5,     0,         1.0,   true},
    {GIRL_STOP_WALK,     ROLE_STOP_WALK,     false, KEEP_PENDING_STATE, 5,    5,     0,         1.0,   true},
    {GIRL_START_RUN,     ROLE_START_RUN,     false, GIRL_RUN,           10,   10,    0,         1.0,   true},
    {GIRL_RUN,           ROLE_RUN,           true,  GIRL_RUN,           10,   5,     0,         1.0,   true},
    {GIRL_STOP_RUN,      ROLE_STOP_RUN,      false, KEEP_PENDING_STATE, 5,    5,     0,         1.0,   true},
    {GIRL_TURN_AROUND_A, ROLE_TURN_AROUND_A, false, KEEP_LOOP_STATE,    10,   10,    HALF_TURN, 1.0,   false},
    {GIRL_TURN_AROUND_B, ROLE_TURN_AROUND_B, false, KEEP_LOOP_STATE,    10,   10,    HALF_TURN, 1.0,   false},
    {GIRL_STAND,         ROLE_STAND,         true,  GIRL_STAND,         10,   5,     0,         1.0,   false},
    {GIRL_IDLE_A,        ROLE_IDLE_A,        false, GIRL_STAND,         5,    5,     0,         1.0,   false},
    {GIRL_IDLE_B,        ROLE_IDLE_B,        false, GIRL_STAND,         5,    5,     0,         1.0,   false},
};
// clang-format on

// The boy's table for the boy, the girl's for every other value.
constexpr std::span<const StateStart> stateStarts(int32_t character) {
  if (character == CHARACTER_BOY) return BOY_STATE_STARTS;
  return GIRL_STATE_STARTS;
}

// The row of a state, or null for a state the table does not know.
constexpr const StateStart* findStateStart(std::span<const StateStart> table, int32_t state) {
  for (const StateStart& row : table)
    if (row.state == state) return &row;
  return nullptr;
}

// The row that starts a role's clip, or null.
constexpr const StateStart* findRoleStart(std::span<const StateStart> table, ClipRole role) {
  for (const StateStart& row : table)
    if (row.role == role) return &row;
  return nullptr;
}

// The blend of a state's clip started while loopState holds the given state.
constexpr int32_t startBlendTicks(const StateStart& row, int32_t loopState) {
  return row.loops && loopState == row.state ? row.repeatBlendTicks : row.blendTicks;
}
