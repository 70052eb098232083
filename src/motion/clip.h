#pragma once
// Motion clips in the compiled-in format and the decoding of one bone's
// channel at one whole frame.
#include <cstdint>

#include "base/validation.h"
#include "motion/math.h"

// 16-bit float of the engine's own design: bit 15 sign, bits 10-14 exponent
// e counted downward, bits 0-9 mantissa m; value = (1 + m/1024) * 2^-e.
using Half16 = uint16_t;

enum ChannelType : uint8_t {
  FLOAT_KEYS = 1,
  FLOAT_CONST = 2,
  FLOAT_Z_KEYS = 3,
  PACKED_KEYS = 4,
  PACKED_CONST = 5,
  PACKED_Z_KEYS = 6,
};

struct PoseEntry {
  int32_t aux;
  Quat rotation;
};

// Bit 7 of the sign bytes: w is negative. Bits 0-6 of signAndCorrection: a
// 7-bit two's-complement correction k, w += k * 0.001.
struct PackedQuatKey {
  uint8_t aux;
  uint8_t signAndCorrection;
  Half16 x, y, z;  // little-endian on every target we build for
};
static_assert(sizeof(PackedQuatKey) == 8);

struct FloatQuatKey {
  uint8_t aux;
  uint8_t sign;
  uint8_t unused[2];
  float x, y, z;
};
static_assert(sizeof(FloatQuatKey) == 16);

struct FloatConstChannel {
  const uint8_t* aux;  // frameCount bytes
  uint8_t sign;
  uint8_t unused[3];
  float x, y, z;
};

struct FloatZKeysChannel {
  const uint8_t* aux;  // frameCount bytes
  const float* z;      // frameCount values
  uint8_t sign;
  uint8_t unused[3];
  float x, y;
};

struct PackedConstChannel {
  const uint8_t* aux;  // frameCount bytes
  uint8_t signAndCorrection;
  uint8_t unused;
  Half16 x, y, z;
};

struct PackedZKeysChannel {
  const uint8_t* aux;  // frameCount bytes
  const Half16* z;     // frameCount values
  uint8_t signAndCorrection;
  uint8_t unused;
  Half16 x, y;
  uint8_t unused2[2];
};

// Root position of one frame, data axes (x and y opposite to engine x and
// y) and data units (1/100 of an engine unit).
struct RootTranslation {
  float x, y, z;
};

struct MotionClip {
  int32_t frameCount;
  const RootTranslation* rootTranslations;  // frameCount entries
  const uint8_t* channelTypes;              // one ChannelType per bone
  // One per bone: FloatQuatKey[frameCount], FloatConstChannel,
  // FloatZKeysChannel, PackedQuatKey[frameCount], PackedConstChannel or
  // PackedZKeysChannel, by channelTypes[bone].
  const void* const* channels;
};

float decodeHalf16(Half16 h);
void decodeFloatQuat(PoseEntry& out, const FloatQuatKey& key);
void decodePackedQuat(PoseEntry& out, const PackedQuatKey& key);
// Caller guarantees 0 <= bone < bone count and 0 <= frame < frameCount.
void decodeChannel(PoseEntry& out, const MotionClip& clip, int bone, int frame);
// out = (-0.01 x, -0.01 y, 0.01 z, 1) of rootTranslations[frame].
void clipRootTranslation(Vec4& out, const MotionClip& clip, int frame);

// What the decoder and player rely on: at least 2 frames, every array
// present, known channel types. For the generator and tests; the runtime
// does not call it.
bool validateClip(const MotionClip& clip, int boneCount, ValidationMessage* why);
