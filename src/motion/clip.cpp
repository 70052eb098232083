/*
 * Turns one bone's key at one frame into a rotation and an aux value. decodeChannel picks the
 * encoding; where a channel stores parts of its key only once, it first assembles a full key, so
 * that two decoders, one for float and one for packed keys, serve all six encodings. Both store
 * only x, y and z and rebuild w from the unit length. decodeChannel does not test its data
 * pointers; validateClip is the check that finds missing data, unknown types and non-finite
 * numbers beforehand.
 */
#include "motion/clip.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "motion/skeleton.h"

float decodeHalf16(Half16 h) {
  // (1 + m/1024) * 2^-e with e in 0..31 is always a normal single-precision
  // float, so the bits can be assembled directly: same sign, exponent
  // 127 - e, the 10 mantissa bits at the top of the 23.
  const uint32_t sign = static_cast<uint32_t>(h >> 15) << 31;
  const uint32_t e = (h >> 10) & 31u;
  const uint32_t m = h & 1023u;
  // For example 0x0600 has e = 1 and m = 512, giving 1.5 * 0.5 = 0.75. The format has no zero: the
  // smallest magnitude is 2^-31.
  const uint32_t bits = sign | ((127u - e) << 23) | (m << 13);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void decodeFloatQuat(PoseEntry& out, const FloatQuatKey& key) {
  float s = key.x * key.x + key.y * key.y + key.z * key.z;
  // Rounded components can sum to slightly more than 1, and the square root of a negative number
  // would put a NaN into the rotation.
  if (s > 1.0f) s = 1.0f;
  float w = std::sqrt(1.0f - s);
  // The square root loses the sign of w, so the key carries it in bit 7: x = 0.6 with y = z = 0
  // gives w = 0.8, or -0.8 with the bit set.
  if (key.sign & 0x80) w = -w;
  out.aux = key.aux;
  out.rotation = {key.x, key.y, key.z, w};
}

void decodePackedQuat(PoseEntry& out, const PackedQuatKey& key) {
  const float x = decodeHalf16(key.x);
  const float y = decodeHalf16(key.y);
  const float z = decodeHalf16(key.z);
  float s = x * x + y * y + z * z;
  if (s > 1.0f) s = 1.0f;
  float w = std::sqrt(1.0f - s);
  if (key.signAndCorrection & 0x80) w = -w;
  // Bits 0-6 are a 7-bit two's-complement correction, added after the sign.
  int k = key.signAndCorrection & 0x7F;
  // Sign extension: 0x7F becomes 127 - 128 = -1 and moves w by -0.001. The range is -64..63, so w
  // shifts by -0.064 to 0.063.
  if (k & 0x40) k -= 128;
  w += static_cast<float>(k) * 0.001f;
  out.aux = key.aux;
  out.rotation = {x, y, z, w};
  // The correction and the clamp can both take the length away from 1, so it is restored last.
  quatNormalize(out.rotation);
}

// The ranges of bone and frame are the caller's duty: the asserts vanish when NDEBUG is defined,
// and both values index arrays directly.
void decodeChannel(PoseEntry& out, const MotionClip& clip, int bone, int frame) {
  assert(bone >= 0 && bone < MAX_BONES);
  assert(frame >= 0 && frame < clip.frameCount);
  const void* data = clip.channels[bone];
  switch (clip.channelTypes[bone]) {
    case FLOAT_KEYS:
      decodeFloatQuat(out, static_cast<const FloatQuatKey*>(data)[frame]);
      return;
    case FLOAT_CONST: {
      const auto& c = *static_cast<const FloatConstChannel*>(data);
      // Only the rotation is constant in this encoding; aux still has one entry per frame.
      const FloatQuatKey key = {c.aux[frame], c.sign, {0, 0}, c.x, c.y, c.z};
      decodeFloatQuat(out, key);
      return;
    }
    case FLOAT_Z_KEYS: {
      const auto& c = *static_cast<const FloatZKeysChannel*>(data);
      // Here z varies per frame along with aux, while x, y and the sign of w are shared by the
      // whole clip.
      const FloatQuatKey key = {c.aux[frame], c.sign, {0, 0}, c.x, c.y, c.z[frame]};
      decodeFloatQuat(out, key);
      return;
    }
    case PACKED_KEYS:
      decodePackedQuat(out, static_cast<const PackedQuatKey*>(data)[frame]);
      return;
    case PACKED_CONST: {
      const auto& c = *static_cast<const PackedConstChannel*>(data);
      const PackedQuatKey key = {c.aux[frame], c.signAndCorrection, c.x, c.y, c.z};
      decodePackedQuat(out, key);
      return;
    }
    case PACKED_Z_KEYS: {
      const auto& c = *static_cast<const PackedZKeysChannel*>(data);
      const PackedQuatKey key = {c.aux[frame], c.signAndCorrection, c.x, c.y, c.z[frame]};
      decodePackedQuat(out, key);
      return;
    }
    default:
      // Unknown encoding: no data is read, aux keeps what it had.
      quatIdentity(out.rotation);
      return;
  }
}

void clipRootTranslation(Vec4& out, const MotionClip& clip, int frame) {
  assert(frame >= 0 && frame < clip.frameCount);
  const RootTranslation& t = clip.rootTranslations[frame];
  // Scales by a hundredth and flips x and y but not z: (100, 50, 200) becomes (-1, -0.5, 2). w = 1
  // marks a point.
  out = {-0.01f * t.x, -0.01f * t.y, 0.01f * t.z, 1.0f};
}

namespace {

bool finite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

}  // namespace

// Stops at the first problem found. The counts and the three table pointers are tested before the
// loops, which read through them for every frame and bone.
bool validateClip(const MotionClip& clip, int boneCount, ValidationMessage* why) {
  if (clip.frameCount < 2) return fail(why, "clip has %d frames; at least 2 are needed", clip.frameCount);
  if (boneCount < 1 || boneCount > MAX_BONES) return fail(why, "bone count %d is outside 1..%d", boneCount, MAX_BONES);
  if (!clip.rootTranslations) return fail(why, "clip has no root translations");
  if (!clip.channelTypes) return fail(why, "clip has no channel types");
  if (!clip.channels) return fail(why, "clip has no channels");
  for (int f = 0; f < clip.frameCount; ++f) {
    const RootTranslation& t = clip.rootTranslations[f];
    if (!finite3(t.x, t.y, t.z)) return fail(why, "frame %d: root translation is not finite", f);
  }
  const int frames = clip.frameCount;
  for (int b = 0; b < boneCount; ++b) {
    const void* data = clip.channels[b];
    const int type = clip.channelTypes[b];
    // Stricter than decodeChannel, which plays an unknown type as the identity. A new encoding
    // needs a number inside this range and a case in both switches.
    if (type < FLOAT_KEYS || type > PACKED_Z_KEYS) return fail(why, "bone %d: unknown channel type %d", b, type);
    if (!data) return fail(why, "bone %d: channel data is missing", b);
    switch (type) {
      case FLOAT_KEYS: {
        const auto* keys = static_cast<const FloatQuatKey*>(data);
        for (int f = 0; f < frames; ++f)
          if (!finite3(keys[f].x, keys[f].y, keys[f].z)) return fail(why, "bone %d: frame %d: key is not finite", b, f);
        break;
      }
      case FLOAT_CONST: {
        const auto& c = *static_cast<const FloatConstChannel*>(data);
        if (!c.aux) return fail(why, "bone %d: aux bytes are missing", b);
        if (!finite3(c.x, c.y, c.z)) return fail(why, "bone %d: constant key is not finite", b);
        break;
      }
      case FLOAT_Z_KEYS: {
        const auto& c = *static_cast<const FloatZKeysChannel*>(data);
        if (!c.aux) return fail(why, "bone %d: aux bytes are missing", b);
        if (!c.z) return fail(why, "bone %d: z values are missing", b);
        // The 0.0f only fills the third place; the z values are tested frame by frame below.
        if (!finite3(c.x, c.y, 0.0f)) return fail(why, "bone %d: constant x or y is not finite", b);
        for (int f = 0; f < frames; ++f)
          if (!std::isfinite(c.z[f])) return fail(why, "bone %d: frame %d: z is not finite", b, f);
        break;
      }
      case PACKED_KEYS:
        break;  // every Half16 pattern is a valid number
      // The constants are Half16 values as well, so only the pointers need a test in the two
      // remaining cases.
      case PACKED_CONST: {
        const auto& c = *static_cast<const PackedConstChannel*>(data);
        if (!c.aux) return fail(why, "bone %d: aux bytes are missing", b);
        break;
      }
      case PACKED_Z_KEYS: {
        const auto& c = *static_cast<const PackedZKeysChannel*>(data);
        if (!c.aux) return fail(why, "bone %d: aux bytes are missing", b);
        if (!c.z) return fail(why, "bone %d: z values are missing", b);
        break;
      }
    }
  }
  return true;
}
