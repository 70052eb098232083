#pragma once
// Encoding authored clips into the runtime's packed channel formats, and
// writing them out as C++ source.
#include <memory>
#include <string>
#include <vector>

#include "motion/clip.h"
#include "motion/rig.h"

// Nearest Half16 to v. Magnitudes below the smallest (2^-31) become it, as
// the format has no zero; magnitudes above the largest are clamped.
Half16 encodeHalf16(double v);

// The packed key for q (engine convention, the hemisphere as given): x, y, z
// rounded to the nearest Half16, the sign bit of w, and the correction k that
// brings the decoded, normalised quaternion closest to q.
PackedQuatKey encodePackedKey(const Quat& q, uint8_t aux);

// Angle in radians between two rotations given in engine convention.
double rotationError(const Quat& a, const Quat& b);

struct EncodedChannel {
  uint8_t type = PACKED_KEYS;
  std::vector<PackedQuatKey> keys;  // PACKED_KEYS
  std::vector<uint8_t> aux;         // PACKED_CONST, PACKED_Z_KEYS
  std::vector<Half16> z;            // PACKED_Z_KEYS
  PackedConstChannel constant{};
  PackedZKeysChannel zKeys{};
  double maxError = 0;  // radians, decoded against the source
};

// Chooses PACKED_CONST where the rotation never changes within tolerance,
// PACKED_Z_KEYS where x and y stay fixed, PACKED_KEYS otherwise. Rotations
// are in engine convention; consecutive keys are kept in one hemisphere.
EncodedChannel encodeChannel(const std::vector<Quat>& rotations, const std::vector<uint8_t>& aux,
                             double toleranceRadians);

// An encoded clip with the runtime record pointing into its own storage.
struct EncodedClip {
  std::string name;
  std::vector<RootTranslation> roots;
  std::vector<uint8_t> types;
  std::vector<EncodedChannel> channels;
  std::vector<const void*> pointers;
  MotionClip clip{};
  EncodedClip() = default;
  EncodedClip(const EncodedClip&) = delete;
  EncodedClip& operator=(const EncodedClip&) = delete;
};

// Default tolerance for the constant and z-only encodings.
constexpr double CHANNEL_TOLERANCE = 0.03 * M_PI / 180.0;

std::unique_ptr<EncodedClip> encodeClip(const RawClip& raw, double toleranceRadians = CHANNEL_TOLERANCE);

struct ChannelMix {
  int keys = 0, constant = 0, zKeys = 0;
};
ChannelMix channelMix(const MotionClip& clip, int boneCount);

// C++ definitions of the clip's arrays and a MotionClip named symbol (with
// internal linkage). zeroAux names a shared array of zero aux bytes at least
// as long as the clip.
std::string clipSource(const EncodedClip& clip, const std::string& symbol, const std::string& zeroAux);
