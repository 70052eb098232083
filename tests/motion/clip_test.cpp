/*
 * Checks how packed and float rotation keys, whole bone channels and root translations are
 * decoded, and which clips the validator turns down. The tests start with single values and keys
 * built from literal bits, then go through TestClip, which encodes rotations that decodeChannel
 * reads back for a given bone and frame. Expected values are worked out separately from the
 * decoder, and output structs are often preset to odd values so that a field left unwritten shows
 * up. Tests share no state, but within a test channels must be added before clip() is called.
 */
#include "motion/clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "motion/fixtures.h"
#include "support/math_expect.h"

namespace {

using fixtures::TestClip;

// Copies the bytes as they would lie in a data file, so the tests pin the struct's layout as well
// as its arithmetic. The 16-bit fields come out right on a little-endian host: 0x00, 0x04 becomes
// 0x0400, which is 0.5. The struct must not be larger than the eight bytes given, or the copy
// would read past the array.
PackedQuatKey keyFromBytes(const uint8_t (&bytes)[8]) {
  PackedQuatKey k;
  std::memcpy(&k, bytes, sizeof k);
  return k;
}

// Bit 15 is the sign, the next five bits an exponent e and the low ten bits m, giving (1024 + m) /
// 1024 * 2^-e. For 0x0A00, e = 2 and m = 512, so the value is 1.5 / 4 = 0.375. No pattern stands
// for zero: the smallest magnitude is 2^-31, at 0x7C00.
TEST(DecodeHalf16, Table) {
  struct Case {
    Half16 bits;
    double value;
  };
  const Case cases[] = {
      {0x0000, 1.0},
      {0x8000, -1.0},
      {0x0400, 0.5},
      {0x0600, 0.75},
      {0x0A00, 0.375},
      {0x03FF, 1.9990234375},
      {0x7C00, std::ldexp(1.0, -31)},
      {0xFC00, -std::ldexp(1.0, -31)},
      {0x7FFF, std::ldexp(2047.0, -41)},
      {0x0001, 1025.0 / 1024.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(static_cast<double>(decodeHalf16(c.bits)), c.value);
  }
}

TEST(DecodeHalf16, MatchesTheFormulaForEveryPattern) {
  // The counter is wider than 16 bits because a 16-bit one would wrap after 0xFFFF and the loop
  // would not end.
  for (uint32_t h = 0; h <= 0xFFFF; ++h) {
    const int e = (h >> 10) & 31;
    const int m = h & 1023;
    const double want = ((h & 0x8000) ? -1.0 : 1.0) * (1024 + m) * std::ldexp(1.0, -(e + 10));
    // Exact comparison is right here, since 11 significant bits and these exponents fit a float
    // without rounding. ASSERT stops at the first bad pattern instead of reporting thousands.
    ASSERT_EQ(static_cast<double>(decodeHalf16(static_cast<Half16>(h))), want) << h;
  }
}

// The second byte holds w's sign in bit 7 and a signed 7-bit correction k, counted in thousandths
// and added after the sign is applied. With x = y = z = 0.5 the root is sqrt(1 - 0.75) = 0.5, so k
// = 3 gives 0.503, or -0.5 + 0.003 = -0.497 when w is negative. Dividing by the resulting length
// then gives the expected values.
TEST(DecodePackedQuat, ByteLayoutSignAndCorrection) {
  struct Case {
    uint8_t bytes[8];
    int aux;
    Quat want;
  };
  const Case cases[] = {
      // aux 128, w positive, k = 3, x = y = z = 0.5: w = 0.503 before normalising
      {{0x80, 0x03, 0x00, 0x04, 0x00, 0x04, 0x00, 0x04}, 128, {0.49925f, 0.49925f, 0.49925f, 0.50224f}},
      // w negative, k = 3: w = -0.497
      {{0x80, 0x83, 0x00, 0x04, 0x00, 0x04, 0x00, 0x04}, 128, {0.50075f, 0.50075f, 0.50075f, -0.49774f}},
      // 0x7E: w positive, k = -2: w = 0.498
      {{0x01, 0x7E, 0x00, 0x04, 0x00, 0x04, 0x00, 0x04}, 1, {0.5005f, 0.5005f, 0.5005f, 0.4985f}},
      // x = 1, y = z = 0.5: s clamped to 1, w = 0
      {{0xFF, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04}, 255, {0.8165f, 0.40825f, 0.40825f, 0.0f}},
      // same with k = 10: w = 0.01 before normalising
      {{0x00, 0x0A, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04}, 0, {0.81646f, 0.40823f, 0.40823f, 0.00816f}},
      // near-identity: x = y = z = 2^-31
      {{0x05, 0x00, 0x00, 0x7C, 0x00, 0xFC, 0x00, 0x7C}, 5, {0.0f, 0.0f, 0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aux);
    // Starting aux at -1 proves it is written. The 128 and 255 cases also prove that the byte is
    // widened without a sign.
    PoseEntry out = {-1, {}};
    decodePackedQuat(out, keyFromBytes(c.bytes));
    EXPECT_EQ(out.aux, c.aux);
    EXPECT_TRUE(quatNear(out.rotation, c.want, 1e-4f));
    const Quat& q = out.rotation;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
  }
}

// w is rebuilt as the root of what x, y and z leave of unit length: 1 - 0.36 = 0.64, so 0.8. The
// tolerance is tighter than for packed keys because the components are stored as full floats.
TEST(DecodeFloatQuat, NoNormalisation) {
  struct Case {
    FloatQuatKey key;
    Quat want;
  };
  const Case cases[] = {
      {{7, 0x80, {0, 0}, 0.6f, 0.0f, 0.0f}, {0.6f, 0.0f, 0.0f, -0.8f}},
      {{7, 0x00, {0, 0}, 0.0f, 0.6f, 0.0f}, {0.0f, 0.6f, 0.0f, 0.8f}},
      {{7, 0x7F, {0, 0}, 0.0f, 0.0f, 0.6f}, {0.0f, 0.0f, 0.6f, 0.8f}},  // only bit 7 is the sign
      // x^2 + y^2 + z^2 = 1.2: w = 0 and the length stays above 1
      {{7, 0x80, {0, 0}, 0.8f, 0.6f, std::sqrt(0.2f)}, {0.8f, 0.6f, std::sqrt(0.2f), 0.0f}},
  };
  for (const Case& c : cases) {
    PoseEntry out = {};
    decodeFloatQuat(out, c.key);
    EXPECT_EQ(out.aux, 7);
    EXPECT_TRUE(quatNear(out.rotation, c.want, 1e-6f));
  }
}

// One rotation per frame that changes x, y, z and w, and one that changes
// only z, so each encoding's reading of its per-frame fields shows.
std::vector<Quat> varyingRotations(int frames) {
  // Over five frames the angle runs from 0.4 to 1.6 radians, so w, the cosine of half of it, stays
  // positive.
  std::vector<Quat> q;
  for (int f = 0; f < frames; ++f) q.push_back(fixtures::axisAngle(1.0f, 0.5f * f, -0.3f, 0.4f + 0.3f * f));
  return q;
}

std::vector<Quat> zOnlyRotations(int frames) {
  std::vector<Quat> q;
  const float x = 0.1f, y = -0.2f;
  for (int f = 0; f < frames; ++f) {
    // x and y use up 0.05 of the unit length, so z squared must stay within 0.95. Nine frames
    // reach z = 0.9; a tenth would give 1.05 and a NaN w. Taking the positive root for w matters
    // too, because a z-key channel stores one sign for all its frames.
    const float z = 0.15f * f - 0.3f;
    q.push_back({x, y, z, std::sqrt(1.0f - x * x - y * y - z * z)});
  }
  return q;
}

TEST(DecodeChannel, EverySixEncodings) {
  constexpr int FRAMES = 5;
  const auto varying = varyingRotations(FRAMES);
  const auto zOnly = zOnlyRotations(FRAMES);
  struct Case {
    ChannelType type;
    const std::vector<Quat>* source;
    bool perFrame;  // false: frame 0's rotation at every frame
    float eps;      // the packed encodings keep 11 significant bits
  };
  const Case cases[] = {
      {FLOAT_KEYS, &varying, true, 1e-6f},    {FLOAT_CONST, &varying, false, 1e-6f},
      {FLOAT_Z_KEYS, &zOnly, true, 1e-6f},    {PACKED_KEYS, &varying, true, 2e-3f},
      {PACKED_CONST, &varying, false, 2e-3f}, {PACKED_Z_KEYS, &zOnly, true, 2e-3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    TestClip clip(FRAMES);
    clip.addConstant(PACKED_KEYS, {0, 0, 0, 1});  // bone 0, so the case is bone 1
    clip.addRotations(c.type, *c.source);
    for (int f = 0; f < FRAMES; ++f) {
      // Frame 0 carries aux 0, so a zeroed struct would pass there even if aux were not written;
      // -1 rules that out.
      PoseEntry out = {-1, {}};
      decodeChannel(out, clip.clip(), 1, f);
      EXPECT_EQ(out.aux, f);  // aux follows the per-frame bytes in every encoding
      EXPECT_TRUE(quatNear(out.rotation, (*c.source)[c.perFrame ? f : 0], c.eps));
    }
  }
}

// These four encodings keep a single sign byte for the whole channel. The squares of x, y and z
// add up to 0.14, and the last frame is read to show that the sign still applies there.
TEST(DecodeChannel, NegativeWInConstantEncodings) {
  const Quat q = {0.3f, -0.1f, 0.2f, -std::sqrt(1.0f - 0.14f)};
  for (ChannelType type : {FLOAT_CONST, FLOAT_Z_KEYS, PACKED_CONST, PACKED_Z_KEYS}) {
    SCOPED_TRACE(static_cast<int>(type));
    TestClip clip(3);
    clip.addConstant(type, q);
    PoseEntry out = {};
    decodeChannel(out, clip.clip(), 0, 2);
    EXPECT_TRUE(quatNear(out.rotation, q, 2e-3f));
  }
}

// The channel holds one correction byte beside its per-frame z values, so k = 3 has to reach all
// three frames. The expected rotation is that of the packed key with x = y = z = 0.5 and the same
// k.
TEST(DecodeChannel, CorrectionSharedByEveryFrame) {
  TestClip clip(3);
  const Half16 half = fixtures::encodeHalf16(0.5f);
  clip.addPackedZKeys({0, 1, 2}, {half, half, half}, fixtures::signAndCorrection(false, 3), half, half);
  for (int f = 0; f < 3; ++f) {
    PoseEntry out = {};
    decodeChannel(out, clip.clip(), 0, f);
    EXPECT_TRUE(quatNear(out.rotation, {0.49925f, 0.49925f, 0.49925f, 0.50224f}, 1e-4f));
  }
}

TEST(DecodeChannel, UnknownTypeGivesIdentityAndKeepsAux) {
  for (uint8_t code : {0, 7, 200}) {
    SCOPED_TRACE(code);
    TestClip clip(2);
    clip.addRaw(code, nullptr);  // no data is read
    // The preset rotation is not the identity, so the test can tell a written identity from an
    // untouched output.
    PoseEntry out = {77, {0.5f, 0.5f, 0.5f, 0.5f}};
    decodeChannel(out, clip.clip(), 0, 1);
    EXPECT_EQ(out.aux, 77);
    EXPECT_TRUE(quatNear(out.rotation, {0, 0, 0, 1}, 0.0f));
  }
}

// x and y are negated and z keeps its sign, all divided by 100: 69.807 becomes -0.69807 and
// -23.027 becomes -0.23027. Frame 1 is not set and keeps the zeros TestClip starts with.
TEST(ClipRootTranslation, ConvertsAxesAndUnits) {
  TestClip clip(3);
  clip.setRoot(0, 0.587f, 69.807f, -23.027f);
  clip.setRoot(2, -100.0f, 0.0f, 250.0f);
  struct Case {
    int frame;
    Vec4 want;
  };
  const Case cases[] = {
      {0, {-0.00587f, -0.69807f, -0.23027f, 1.0f}},
      {1, {0.0f, 0.0f, 0.0f, 1.0f}},
      {2, {1.0f, 0.0f, 2.5f, 1.0f}},
  };
  for (const Case& c : cases) {
    Vec4 out = {9, 9, 9, 9};
    clipRootTranslation(out, clip.clip(), c.frame);
    EXPECT_TRUE(vec3Near(out, c.want, 1e-6f));
    EXPECT_EQ(out.w, 1.0f);
  }
}

TEST(ValidateClip, AcceptsEveryEncoding) {
  TestClip clip(4);
  // One rotation per frame is needed, because addRotations indexes this list up to the clip's
  // frame count.
  const auto q = zOnlyRotations(4);
  for (ChannelType t : {FLOAT_KEYS, FLOAT_CONST, FLOAT_Z_KEYS, PACKED_KEYS, PACKED_CONST, PACKED_Z_KEYS})
    clip.addRotations(t, q);
  ValidationMessage why;
  EXPECT_TRUE(validateClip(clip.clip(), 6, &why)) << why.text;
}

TEST(ValidateClip, RejectsWithReason) {
  struct Case {
    const char* name;
    void (*addBad)(TestClip&);      // extra channels or data, may be null
    void (*editClip)(MotionClip&);  // record fields, may be null
    // The base clip has three channels, so an added one is bone 3 and needs a count of 4. The
    // count of 129 must be refused before the channels are visited, as reading that many would run
    // past the arrays.
    int boneCount;
    const char* reason;  // a part of the message
  };
  // Static, so the lambdas below can refer to these without a capture; a lambda with captures
  // would not convert to the plain function pointers in Case.
  static PackedConstChannel noAux = {nullptr, 0, 0, 0x7C00, 0x7C00, 0x7C00};
  static const uint8_t aux[5] = {};
  // The aux pointer is valid here, one byte for each of the five frames, so the missing z values
  // are the sole reason to reject the channel.
  static PackedZKeysChannel noZ = {aux, nullptr, 0, 0, 0x7C00, 0x7C00, {0, 0}};
  const Case cases[] = {
      {"one frame", nullptr, [](MotionClip& m) { m.frameCount = 1; }, 3, "at least 2"},
      {"no roots", nullptr, [](MotionClip& m) { m.rootTranslations = nullptr; }, 3, "no root translations"},
      {"no types", nullptr, [](MotionClip& m) { m.channelTypes = nullptr; }, 3, "no channel types"},
      {"no channels", nullptr, [](MotionClip& m) { m.channels = nullptr; }, 3, "no channels"},
      {"too many bones", nullptr, nullptr, 129, "bone count 129"},
      {"no bones", nullptr, nullptr, 0, "bone count 0"},
      {"unknown type", [](TestClip& c) { c.addRaw(7, nullptr); }, nullptr, 4, "bone 3: unknown channel type 7"},
      {"null data", [](TestClip& c) { c.addRaw(PACKED_KEYS, nullptr); }, nullptr, 4, "bone 3: channel data is missing"},
      {"null aux", [](TestClip& c) { c.addRaw(PACKED_CONST, &noAux); }, nullptr, 4, "bone 3: aux bytes are missing"},
      {"null z", [](TestClip& c) { c.addRaw(PACKED_Z_KEYS, &noZ); }, nullptr, 4, "bone 3: z values are missing"},
      {"nan root", [](TestClip& c) { c.setRoot(2, NAN, 0, 0); }, nullptr, 3, "frame 2: root translation is not finite"},
      {"nan float key", [](TestClip& c) { c.addFloatConst(std::vector<uint8_t>(5), 0, 0.1f, INFINITY, 0.0f); }, nullptr,
       4, "bone 3: constant key is not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestClip clip(5);
    fixtures::fillFiveFrameClip(clip);
    // Must run before clip(): adding a channel can reallocate the type and channel arrays, and
    // clip() is what stores their current addresses.
    if (c.addBad) c.addBad(clip);
    // A copy, because clip() returns a const reference. It still points into the TestClip's
    // storage, so edits replace whole fields and leave the arrays alone.
    MotionClip m = clip.clip();
    if (c.editClip) c.editClip(m);
    ValidationMessage why;
    EXPECT_FALSE(validateClip(m, c.boneCount, &why));
    EXPECT_NE(std::strstr(why.text, c.reason), nullptr) << why.text;
    // The message pointer is optional, and the verdict must be the same without it.
    EXPECT_FALSE(validateClip(m, c.boneCount, nullptr));
  }
}

}  // namespace
