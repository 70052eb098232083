#pragma once
// Small motion fixtures built in code: bone tables from a parent list and
// clips in any of the six channel encodings. Header-only so the benchmark
// can build its synthetic clip the same way.
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "motion/clip.h"
#include "motion/math.h"
#include "motion/skeleton.h"

namespace fixtures {

// A bone table from each bone's parent (-1 for top level), children and
// siblings linked in index order, ended by the id -1 record. Offsets in data
// units; missing ones are (0, -100, 0), one engine unit up the screen.
inline std::vector<BoneRecord> makeBoneTable(const std::vector<int>& parents, const std::vector<Vec4>& offsets = {}) {
  const int n = static_cast<int>(parents.size());
  std::vector<BoneRecord> table(n + 1);
  for (int b = 0; b < n; ++b) {
    BoneRecord& r = table[b];
    r = {};
    r.id = b;
    r.node = b;
    r.offset = b < static_cast<int>(offsets.size()) ? offsets[b] : Vec4{0.0f, -100.0f, 0.0f, 1.0f};
    r.bindRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    r.firstChild = -1;
    r.nextSibling = -1;
    r.parent = parents[b];
  }
  for (int b = 0; b < n; ++b) {
    for (int c = b + 1; c < n; ++c) {
      if (parents[c] == parents[b]) {
        table[b].nextSibling = c;
        break;
      }
    }
    for (int c = 0; c < n; ++c) {
      if (parents[c] == b) {
        table[b].firstChild = c;
        break;
      }
    }
  }
  table[n] = {};
  table[n].id = -1;
  return table;
}

// Bone 0 is top level with child 1; bone 2 is the second top-level bone.
inline std::vector<BoneRecord> threeBoneTable() {
  return makeBoneTable({-1, 0, -1}, {{5.0f, 7.0f, 9.0f, 1.0f}, {100.0f, 0.0f, 0.0f, 1.0f}, {3.0f, 4.0f, 5.0f, 1.0f}});
}

// A 43-bone tree of the shipped skeletons' shape: bone 0 carries bones
// 1-33, nine levels deep counting bone 0; bone 34, the second top-level
// bone, carries the chains 35-38 and 39-42.
inline std::vector<int> shippedShapeParents() {
  std::vector<int> p(43);
  p[0] = -1;
  for (int b = 1; b <= 8; ++b) p[b] = b - 1;         // a spine, levels 2-9
  for (int b = 9; b <= 33; ++b) p[b] = (b - 9) % 8;  // hanging off bones 0-7
  p[34] = -1;
  p[35] = 34;
  for (int b = 36; b <= 38; ++b) p[b] = b - 1;
  p[39] = 34;
  for (int b = 40; b <= 42; ++b) p[b] = b - 1;
  return p;
}

// Nearest Half16 of v, for building channels from rotations; magnitudes are
// clamped to what the format holds (2^-31 ... 2047/1024).
inline Half16 encodeHalf16(float v) {
  const uint16_t sign = v < 0.0f ? 0x8000 : 0;
  double a = std::fabs(static_cast<double>(v));
  if (a < std::ldexp(1.0, -31)) return sign | 0x7C00;
  int e = 0;
  while (a < 1.0 && e < 31) {
    a *= 2.0;
    ++e;
  }
  long m = std::lround((a - 1.0) * 1024.0);
  if (m >= 1024) {
    if (e > 0) {
      --e;
      m = 0;
    } else {
      m = 1023;
    }
  }
  return static_cast<Half16>(sign | (e << 10) | m);
}

// Sign-and-correction byte: w negative, correction k in -64 ... 63.
inline uint8_t signAndCorrection(bool negativeW, int k) {
  return static_cast<uint8_t>((negativeW ? 0x80 : 0) | (k & 0x7F));
}

inline PackedQuatKey packKey(const Quat& q, uint8_t aux = 0) {
  return {aux, signAndCorrection(q.w < 0.0f, 0), encodeHalf16(q.x), encodeHalf16(q.y), encodeHalf16(q.z)};
}

inline FloatQuatKey floatKey(const Quat& q, uint8_t aux = 0) {
  return {aux, static_cast<uint8_t>(q.w < 0.0f ? 0x80 : 0), {0, 0}, q.x, q.y, q.z};
}

inline Quat axisAngle(float ax, float ay, float az, float radians) {
  const float len = std::sqrt(ax * ax + ay * ay + az * az);
  const float s = std::sin(radians * 0.5f) / len;
  return {ax * s, ay * s, az * s, std::cos(radians * 0.5f)};
}

inline constexpr Vec4 Y_AXIS = {0.0f, 1.0f, 0.0f, 0.0f};

// The angle of a pure y rotation in the runtime's units, 65536 to a turn.
inline double yAngle(const Quat& q) { return 2.0 * std::atan2(q.y, q.w) * 65536.0 / (2.0 * M_PI); }

// A clip under construction. Every add* appends the channel of the next
// bone; storage lives as long as the TestClip, whose address must not
// change once clip() has been taken.
class TestClip {
 public:
  explicit TestClip(int frameCount) : roots_(frameCount, RootTranslation{0.0f, 0.0f, 0.0f}) {
    clip_.frameCount = frameCount;
  }
  TestClip(const TestClip&) = delete;
  TestClip& operator=(const TestClip&) = delete;

  int frameCount() const { return clip_.frameCount; }
  void setRoot(int frame, float x, float y, float z) { roots_[frame] = {x, y, z}; }

  void addFloatKeys(std::vector<FloatQuatKey> keys) {
    add(FLOAT_KEYS, floatKeys_.emplace_back(std::move(keys)).data());
  }
  void addFloatConst(std::vector<uint8_t> aux, uint8_t sign, float x, float y, float z) {
    FloatConstChannel c = {bytes(std::move(aux)), sign, {0, 0, 0}, x, y, z};
    add(FLOAT_CONST, &floatConst_.emplace_back(c));
  }
  void addFloatZKeys(std::vector<uint8_t> aux, std::vector<float> z, uint8_t sign, float x, float y) {
    FloatZKeysChannel c = {bytes(std::move(aux)), floats_.emplace_back(std::move(z)).data(), sign, {0, 0, 0}, x, y};
    add(FLOAT_Z_KEYS, &floatZ_.emplace_back(c));
  }
  void addPackedKeys(std::vector<PackedQuatKey> keys) {
    add(PACKED_KEYS, packedKeys_.emplace_back(std::move(keys)).data());
  }
  void addPackedConst(std::vector<uint8_t> aux, uint8_t sac, Half16 x, Half16 y, Half16 z) {
    PackedConstChannel c = {bytes(std::move(aux)), sac, 0, x, y, z};
    add(PACKED_CONST, &packedConst_.emplace_back(c));
  }
  void addPackedZKeys(std::vector<uint8_t> aux, std::vector<Half16> z, uint8_t sac, Half16 x, Half16 y) {
    PackedZKeysChannel c = {bytes(std::move(aux)), halves_.emplace_back(std::move(z)).data(), sac, 0, x, y, {0, 0}};
    add(PACKED_Z_KEYS, &packedZ_.emplace_back(c));
  }
  // A channel with any type code and no data, for unknown encodings.
  void addRaw(uint8_t type, const void* data) { add(type, data); }

  // One bone's per-frame rotations in the given encoding (aux = frame). The
  // constant encodings keep frame 0's rotation, the z encodings frame 0's x
  // and y with every frame's z.
  void addRotations(ChannelType type, const std::vector<Quat>& q) {
    const int n = frameCount();
    std::vector<uint8_t> aux(n);
    for (int f = 0; f < n; ++f) aux[f] = static_cast<uint8_t>(f);
    const uint8_t floatSign = q[0].w < 0.0f ? 0x80 : 0;
    switch (type) {
      case FLOAT_KEYS: {
        std::vector<FloatQuatKey> keys;
        for (int f = 0; f < n; ++f) keys.push_back(floatKey(q[f], aux[f]));
        addFloatKeys(keys);
        break;
      }
      case FLOAT_CONST:
        addFloatConst(aux, floatSign, q[0].x, q[0].y, q[0].z);
        break;
      case FLOAT_Z_KEYS: {
        std::vector<float> z;
        for (int f = 0; f < n; ++f) z.push_back(q[f].z);
        addFloatZKeys(aux, z, floatSign, q[0].x, q[0].y);
        break;
      }
      case PACKED_KEYS: {
        std::vector<PackedQuatKey> keys;
        for (int f = 0; f < n; ++f) keys.push_back(packKey(q[f], aux[f]));
        addPackedKeys(keys);
        break;
      }
      case PACKED_CONST:
        addPackedConst(aux, signAndCorrection(q[0].w < 0.0f, 0), encodeHalf16(q[0].x), encodeHalf16(q[0].y),
                       encodeHalf16(q[0].z));
        break;
      case PACKED_Z_KEYS: {
        std::vector<Half16> z;
        for (int f = 0; f < n; ++f) z.push_back(encodeHalf16(q[f].z));
        addPackedZKeys(aux, z, signAndCorrection(q[0].w < 0.0f, 0), encodeHalf16(q[0].x), encodeHalf16(q[0].y));
        break;
      }
    }
  }
  // The same rotation at every frame.
  void addConstant(ChannelType type, const Quat& q) { addRotations(type, std::vector<Quat>(frameCount(), q)); }

  int boneCount() const { return static_cast<int>(types_.size()); }

  const MotionClip& clip() {
    clip_.rootTranslations = roots_.data();
    clip_.channelTypes = types_.data();
    clip_.channels = channels_.data();
    return clip_;
  }

 private:
  void add(uint8_t type, const void* data) {
    types_.push_back(type);
    channels_.push_back(data);
  }
  const uint8_t* bytes(std::vector<uint8_t> v) { return bytes_.emplace_back(std::move(v)).data(); }

  MotionClip clip_ = {};
  std::vector<RootTranslation> roots_;
  std::vector<uint8_t> types_;
  std::vector<const void*> channels_;
  // Deques keep element addresses stable as channels are added.
  std::deque<std::vector<FloatQuatKey>> floatKeys_;
  std::deque<std::vector<PackedQuatKey>> packedKeys_;
  std::deque<std::vector<uint8_t>> bytes_;
  std::deque<std::vector<float>> floats_;
  std::deque<std::vector<Half16>> halves_;
  std::deque<FloatConstChannel> floatConst_;
  std::deque<FloatZKeysChannel> floatZ_;
  std::deque<PackedConstChannel> packedConst_;
  std::deque<PackedZKeysChannel> packedZ_;
};

// The 5-frame clip for the three-bone table: identity rotations in packed
// keys, root moving 10 data units per frame along data z with heights that
// differ per frame.
inline void fillFiveFrameClip(TestClip& c) {
  static constexpr Quat ID = {0.0f, 0.0f, 0.0f, 1.0f};
  for (int b = 0; b < 3; ++b) c.addConstant(PACKED_KEYS, ID);
  for (int f = 0; f < c.frameCount(); ++f) c.setRoot(f, 0.0f, 80.0f + 2.0f * f, 10.0f * f);
}

}  // namespace fixtures
