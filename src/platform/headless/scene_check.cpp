#include "platform/headless/scene_check.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/random.h"
#include "character/behaviour.h"
#include "character/behaviour_table.h"
#include "character/catalogue.h"
#include "character/character_buffers.h"
#include "motion/player.h"
#include "motion/skeleton.h"
#include "runtime/scene_state.h"
#include "scenery/camera.h"
#include "shell/scene.h"

namespace {

// The clips of the skeleton the behaviour drives: the girl's for the girl,
// the boy's otherwise (none selected plays the boy's skeleton).
const CharacterClips* playingClips() {
  return behaviourCharacters()[behaviourCharacter() == CHARACTER_GIRL ? CHARACTER_GIRL : CHARACTER_BOY].clips;
}

// Looks at x, y and z only; w is not tested.
bool finite3(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Draws the behaviour makes when it decides from state s at a wrap, with
// the generator at the state it had before them (it is left after them).
int decisionDraws(int character, int32_t s) {
  if (character == CHARACTER_BOY) {
    const int r1 = nextRandom();
    if (r1 % 5 == 0 && (s == BOY_WALK || s == BOY_RUN)) return 1;
    const int r2 = nextRandom();
    if (r2 % 4 == 0 && s == BOY_RUN) return 2;
    nextRandom();
    return 3;
  }
  if (character == CHARACTER_GIRL && (s == GIRL_WALK || s == GIRL_RUN || s == GIRL_STAND)) {
    nextRandom();
    return 1;
  }
  return 0;
}

// Steps of the generator from one state to another, or -1 beyond a few.
int drawsBetween(uint32_t from, uint32_t to) {
  // Leaves the generator wherever the search stopped, so the caller has to seed it again.
  seedRandom(from);
  for (int n = 0; n <= 16; ++n) {
    if (randomState() == to) return n;
    nextRandom();
  }
  return -1;
}

// Twenty ticks per unit of the interval: 5 gives 100. The product is formed in 64 bits and
// clamped, so a negative interval gives 0 and anything from 107374183 up gives INT32_MAX.
int32_t slideshowTicks(int32_t interval) {
  const int64_t ticks = static_cast<int64_t>(interval) * 20;
  return static_cast<int32_t>(ticks < 0 ? 0 : (ticks > INT32_MAX ? INT32_MAX : ticks));
}

// Sets wrapped when the step from the earlier frame reaches the clip's end. With predictable false
// nothing is compared with the tick before and wrapped stays false; predictable also promises that
// before.clip is not null.
bool checkCharacter(const SceneCheck& before, bool predictable, bool* wrapped, ValidationMessage* why) {
  const MotionPlayer& p = motionPlayer;
  const CharacterBuffers& b = characterBuffers;
  *wrapped = false;
  if (!b.matrices || !b.vertices) return fail(why, "a character is selected but it has no buffers");
  if (!p.clip || !p.boneTable) return fail(why, "the motion player has no clip or no skeleton");
  const MotionClip& clip = *p.clip;
  bool known = false;
  const CharacterClips* clips = playingClips();
  // Clips are matched by address, so a clip with equal contents stored elsewhere would not count
  // as the character's.
  for (int r = 0; clips && r < ROLE_COUNT; ++r) known = known || roleClip(*clips, static_cast<ClipRole>(r)) == p.clip;
  if (!known) return fail(why, "the clip playing is not one of the character's");
  if (clip.frameCount < 2) return fail(why, "the clip has %d frames", clip.frameCount);
  // Sampling reads frame and frame + 1, so the player keeps the frame
  // below the last one.
  if (!(p.frame >= 0.0f && p.frame < static_cast<float>(clip.frameCount - 1)))
    return fail(why, "frame %g is outside [0, %d)", p.frame, clip.frameCount - 1);
  // Range tests here have the form !(inside) because a NaN fails every comparison and is thereby
  // rejected; testing for outside would let it through.
  if (!(p.speed > 0.0f && p.speed < static_cast<float>(clip.frameCount - 1)))
    return fail(why, "speed %g frames a tick is outside (0, %d)", p.speed, clip.frameCount - 1);
  if (predictable) {
    // With 30 frames the limit is 29: from 28.75 at speed 0.5 the sum is 29.25 and the clip wraps,
    // while from 28.25 it is 28.75 and the same clip must go on.
    const float next = before.frame + before.speed;
    *wrapped = next >= static_cast<float>(before.clip->frameCount - 1);
    // The comparison is exact, without a tolerance: the player has to arrive at the very float
    // this addition gives. After a wrap a new clip, frame or speed is allowed, so only the general
    // ranges apply.
    if (!*wrapped && (p.clip != before.clip || p.frame != next || p.speed != before.speed))
      return fail(why, "without a wrap the frame went from %g to %g at speed %g (expected %g, same clip)", before.frame,
                  p.frame, before.speed, next);
  }
  for (int i = 0; i < b.matrixCount; ++i) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        if (!std::isfinite(b.matrices[i].m[r][c]))
          return fail(why, "bone matrix %d [%d][%d] is %g", i, r, c, b.matrices[i].m[r][c]);
      }
    }
  }
  // turnPlayer rebuilds the heading as a pure rotation about y every tick.
  const Quat& h = p.heading;
  // x and z must be exactly 0, which leaves y and w to carry the whole length.
  const float norm = h.y * h.y + h.w * h.w;
  if (h.x != 0.0f || h.z != 0.0f || !(std::fabs(norm - 1.0f) <= 1e-5f))
    return fail(why, "heading (%g, %g, %g, %g) is not a unit rotation about the vertical", h.x, h.y, h.z, h.w);
  if (!finite3(p.position)) return fail(why, "player position (%g, %g, %g)", p.position.x, p.position.y, p.position.z);
  // Row 3 of a bone matrix holds its translation. The character's position is expected to be a
  // plain copy of bone 0's, so it is compared exactly.
  const float* root = b.matrices[0].m[3];
  if (characterPosition.x != root[0] || characterPosition.y != root[1] || characterPosition.z != root[2])
    return fail(why, "character position (%g, %g, %g) is not bone 0's (%g, %g, %g)", characterPosition.x,
                characterPosition.y, characterPosition.z, root[0], root[1], root[2]);
  if (!findStateStart(stateStarts(behaviourCharacter()), behaviourState.state))
    return fail(why, "behaviour state %d is not one of the character's", behaviourState.state);
  if (behaviourState.decisionCountdown > 10)
    return fail(why, "decision countdown %d is above 10", behaviourState.decisionCountdown);
  return true;
}

bool checkSlideshow(const SceneCheck& before, ValidationMessage* why) {
  const SlideshowState& s = slideshowState;
  if (!sceneState.settings.displayBG) {
    if (std::memcmp(&s, &before.slideshow, sizeof s) != 0) return fail(why, "the slideshow moved while not shown");
    return true;
  }
  if (s.current < 0 || s.current > 3 || s.previous < 0 || s.previous > 3)
    return fail(why, "slideshow pictures %d and %d are outside 0..3", s.current, s.previous);
  if (!(s.fade >= 0.0f && s.fade <= 20.0f)) return fail(why, "slideshow fade %g is outside 0..20", s.fade);
  const bool stepped =
      s.countdown == before.slideshow.countdown - 1 && s.current == before.slideshow.current && s.countdown >= 0;
  const bool switched = s.current == (before.slideshow.current + 1) % 4 && s.previous == before.slideshow.current &&
                        s.countdown == slideshowTicks(sceneState.settings.bgSpeed);
  if (!stepped && !switched)
    return fail(why, "slideshow went from picture %d, countdown %d to picture %d, countdown %d (interval %d)",
                before.slideshow.current, before.slideshow.countdown, s.current, s.countdown,
                sceneState.settings.bgSpeed);
  return true;
}

bool checkOverlay(const SceneCheck& before, bool* switched, ValidationMessage* why) {
  const OverlayState& o = overlayState;
  *switched = false;
  if (!sceneState.settings.displayLogo) {
    if (std::memcmp(&o, &before.overlay, sizeof o) != 0) return fail(why, "the overlay moved while not shown");
    return true;
  }
  if (o.shownSlot != OVERLAY_LOGO && o.shownSlot != OVERLAY_ADDRESS)
    return fail(why, "overlay slot %d is neither the logo nor the address", o.shownSlot);
  if (!(o.countdown > 0.0f && o.countdown <= OVERLAY_SLOT_TICKS))
    return fail(why, "overlay countdown %g is outside (0, %g]", o.countdown, OVERLAY_SLOT_TICKS);
  *switched = o.shownSlot != before.overlay.shownSlot;
  const bool ok = *switched ? o.countdown == OVERLAY_SLOT_TICKS
                            : o.countdown == before.overlay.countdown - 1.0f &&
                                  std::memcmp(o.slotScreen, before.overlay.slotScreen, sizeof o.slotScreen) == 0;
  if (!ok)
    return fail(why, "overlay went from slot %d, countdown %g to slot %d, countdown %g", before.overlay.shownSlot,
                before.overlay.countdown, o.shownSlot, o.countdown);
  return true;
}

// Replays the tick's draws from the state before it: the behaviour's at a
// deciding wrap, then the overlay's two for a new place (x, then y), which
// must be where the slot now is.
bool checkDraws(const SceneCheck& before, bool decided, bool overlaySwitched, ValidationMessage* why) {
  // Saved before the reseeding below; each way out seeds the generator with it again.
  const uint32_t after = randomState();
  seedRandom(before.random);
  // The behaviour's draws are replayed first because the tick makes them before the overlay's.
  // Swapping the two would give the overlay the wrong numbers.
  const int behaviourDraws = decided ? decisionDraws(behaviourCharacter(), before.behaviourState) : 0;
  bool placed = true;
  float x = 0.0f, y = 0.0f;
  if (overlaySwitched) {
    const RectF& place = overlayState.slotScreen[overlayState.shownSlot];
    x = overlayPlacement(nextRandom(), sceneState.windowWidth, static_cast<int>(place.width));
    y = overlayPlacement(nextRandom(), sceneState.windowHeight, static_cast<int>(place.height));
    placed = place.x == x && place.y == y;
  }
  const bool sameState = randomState() == after;
  const int overlayDraws = overlaySwitched ? 2 : 0;
  // Reported ahead of a wrong place, since a place worked out from the wrong draws says nothing. A
  // count of -1 in the message means that the state was not met within 16 steps.
  if (!sameState) {
    const int made = drawsBetween(before.random, after);
    seedRandom(after);
    return fail(why, "%d random draws were made; the behaviour expects %d and the overlay %d", made, behaviourDraws,
                overlayDraws);
  }
  seedRandom(after);
  if (!placed) {
    const RectF& place = overlayState.slotScreen[overlayState.shownSlot];
    return fail(why, "overlay slot %d is at (%g, %g); its draws put it at (%g, %g)", overlayState.shownSlot, place.x,
                place.y, x, y);
  }
  return true;
}

bool checkAll(const SceneCheck& before, ValidationMessage* why) {
  // A changed Character Type rebuilds the character from scratch: nothing of
  // it follows from the tick before.
  const bool rebuilt = builtCharacter() != before.character;
  const bool ticked = sceneState.settings.characterType != CHARACTER_NONE;
  bool wrapped = false;
  if (ticked && !checkCharacter(before, !rebuilt && before.clip, &wrapped, why)) return false;
  if (!finite3(cameraState.eye) || !finite3(cameraState.target) || !finite3(cameraState.goalEye))
    return fail(why, "camera eye (%g, %g, %g) target (%g, %g, %g)", cameraState.eye.x, cameraState.eye.y,
                cameraState.eye.z, cameraState.target.x, cameraState.target.y, cameraState.target.z);
  if (!checkSlideshow(before, why)) return false;
  bool overlaySwitched = false;
  if (!checkOverlay(before, &overlaySwitched, why)) return false;
  if (rebuilt) return true;
  return checkDraws(before, ticked && wrapped && before.decisionCountdown - 1 <= 0, overlaySwitched, why);
}

}  // namespace

// The values are given by position and must follow the field order of SceneCheck. Neighbours of
// the same type, such as the state and the countdown, could be swapped without a compile error.
void primeSceneCheck(SceneCheck* check) {
  *check = SceneCheck{true,
                      randomState(),
                      builtCharacter(),
                      behaviourState.state,
                      behaviourState.decisionCountdown,
                      motionPlayer.clip,
                      motionPlayer.frame,
                      motionPlayer.speed,
                      slideshowState,
                      overlayState};
}

bool checkSceneTick(SceneCheck* check, ValidationMessage* why) {
  // Runs before the priming, which overwrites the snapshot. As a failed tick is primed too, the
  // next one is measured from the state the failure left.
  const bool ok = !check->primed ? fail(why, "the check was not primed before the tick") : checkAll(*check, why);
  primeSceneCheck(check);
  return ok;
}

const char* playingClipName(const MotionClip* clip) {
  if (!clip) return "none";
  const CharacterClips* clips = playingClips();
  for (int r = 0; clips && r < ROLE_COUNT; ++r) {
    // When one clip serves several roles, the first role in the enum's order gives the name.
    if (roleClip(*clips, static_cast<ClipRole>(r)) == clip) return CLIP_ROLE_FIELDS[r].name;
  }
  return "?";
}

long residentKilobytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  // The second number in statm is the resident set in pages: 2500 pages of 4096 bytes make 10000
  // kilobytes.
  long size = 0, resident = 0;
  const bool read = std::fscanf(f, "%ld %ld", &size, &resident) == 2;
  std::fclose(f);
  return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}
