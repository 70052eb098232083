/*
 * Packs authored poses into one rotation channel per bone and prints the result as C++
 * definitions. encodeClip gathers a bone's rotations over the frames and hands them to
 * encodeChannel, which tries a constant, then z-only keys, then full keys, and takes the first of
 * the two compact forms that stays within tolerance. Errors are measured on keys passed through
 * decodePackedQuat, so rounding counts against the tolerance as well as motion. An EncodedClip's
 * record points into its own vectors, so those are filled before any pointer is taken; clipSource
 * prints from the vectors, not through the pointers.
 */
#include "motion/clip_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/emit.h"

Half16 encodeHalf16(double v) {
  const uint16_t sign = v < 0 ? 0x8000 : 0;
  double a = std::fabs(v);
  const double smallest = std::ldexp(1.0, -31);
  if (!(a > smallest)) return sign | 0x7C00;  // also catches NaN
  if (a >= 2047.0 / 1024.0) return sign | 0x03FF;
  // Binade e holds [2^-e, 2^-(e-1)).
  int e = 0;
  while (e < 31 && a < std::ldexp(1.0, -e)) ++e;
  // Scaled by 2^e, a lies in [1, 2) and its fraction is stored in steps of 1/1024. For 0.7, e is
  // 1, 0.4 * 1024 = 409.6 rounds to 410, and the code is 0x059A, about 0.7002.
  double m = std::nearbyint((std::ldexp(a, e) - 1.0) * 1024.0);
  if (m >= 1024) {
    // Rounded up to the next binade's first value.
    m = 0;
    // e is at least 1 here, because in binade 0 the clamp above keeps m at 1023 or less. For
    // example 0.99999 has e = 1 and m = 1024, and becomes exactly 1.0.
    --e;
  }
  if (m < 0) m = 0;
  return static_cast<Half16>(sign | (e << 10) | static_cast<int>(m));
}

// Worked in doubles: an error of 0.03 degrees lowers the cosine of the half angle by only about
// 3.4e-8, less than one float step below 1. Dividing by both lengths lets either input be slightly
// off unit length.
double rotationError(const Quat& a, const Quat& b) {
  const double la = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z + double(a.w) * a.w);
  const double lb = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z + double(b.w) * b.w);
  double d = (double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w) / (la * lb);
  // q and -q are the same rotation, so the sign of the dot product is dropped. The cap keeps a
  // rounded value above 1 out of acos, which would return NaN.
  d = std::min(1.0, std::fabs(d));
  return 2.0 * std::acos(d);
}

namespace {

// The correction sits under the sign bit as seven-bit two's complement: k = -1 with a negative w
// gives 0xFF, k = -64 with a positive w gives 0x40.
uint8_t signByte(bool negative, int k) { return static_cast<uint8_t>((negative ? 0x80 : 0) | (k & 0x7F)); }

Quat decoded(const PackedQuatKey& key) {
  PoseEntry e{};
  decodePackedQuat(e, key);
  return e.rotation;
}

// The correction that minimises the largest error over a set of keys sharing
// one sign-and-correction byte.
int bestCorrection(std::vector<PackedQuatKey>& keys, const std::vector<Quat>& source, bool negative, double* error) {
  int best = 0;
  double bestError = 1e9;
  // Tries all 128 values the seven bits can hold. The inner loop stops testing a candidate once
  // its worst key reaches the best error so far. Between k = -3 and k = 3 with equal errors, -3
  // stays, since it is met first.
  for (int k = -64; k <= 63; ++k) {
    double worst = 0;
    for (size_t i = 0; i < keys.size() && worst < bestError; ++i) {
      keys[i].signAndCorrection = signByte(negative, k);
      worst = std::max(worst, rotationError(decoded(keys[i]), source[i]));
    }
    // Prefer the smallest |k| among equals.
    if (worst < bestError - 1e-12 || (std::fabs(worst - bestError) <= 1e-12 && std::abs(k) < std::abs(best))) {
      bestError = worst;
      best = k;
    }
  }
  // The search leaves its last candidate in the keys, so the winner is written back. Both callers
  // read the byte from the keys and ignore the return value.
  for (PackedQuatKey& key : keys) key.signAndCorrection = signByte(negative, best);
  *error = bestError;
  return best;
}

}  // namespace

PackedQuatKey encodePackedKey(const Quat& q, uint8_t aux) {
  std::vector<PackedQuatKey> one(1);
  one[0].aux = aux;
  one[0].x = encodeHalf16(q.x);
  one[0].y = encodeHalf16(q.y);
  one[0].z = encodeHalf16(q.z);
  double error;
  // The key has no field for w, only its sign, so the rounding of x, y and z is made good through
  // the correction alone.
  bestCorrection(one, {q}, q.w < 0, &error);
  return one[0];
}

// Needs at least one rotation, and an aux byte for each of them.
EncodedChannel encodeChannel(const std::vector<Quat>& rotations, const std::vector<uint8_t>& aux, double tolerance) {
  const size_t n = rotations.size();
  std::vector<Quat> q = rotations;
  // One hemisphere for consecutive keys, starting with w >= 0.
  if (q[0].w < 0) q[0] = {-q[0].x, -q[0].y, -q[0].z, -q[0].w};
  // Each key is compared with its predecessor as already flipped, so the choice carries along the
  // whole channel. A later w can still be negative, once the rotation has gone past a half turn.
  for (size_t i = 1; i < n; ++i) {
    const double d = double(q[i].x) * q[i - 1].x + double(q[i].y) * q[i - 1].y + double(q[i].z) * q[i - 1].z +
                     double(q[i].w) * q[i - 1].w;
    if (d < 0) q[i] = {-q[i].x, -q[i].y, -q[i].z, -q[i].w};
  }
  EncodedChannel out;
  bool anyAux = false;
  for (uint8_t a : aux) anyAux |= a != 0;
  (void)anyAux;

  // Constant: the mean rotation, if every frame is within tolerance of it.
  {
    // Summing components is a fair mean only because neighbours share a hemisphere; q and -q would
    // cancel out.
    double sx = 0, sy = 0, sz = 0, sw = 0;
    for (const Quat& r : q) sx += r.x, sy += r.y, sz += r.z, sw += r.w;
    const double l = std::sqrt(sx * sx + sy * sy + sz * sz + sw * sw);
    const Quat mean{float(sx / l), float(sy / l), float(sz / l), float(sw / l)};
    // This key's aux is not used: the bytes may differ from frame to frame even when the rotation
    // does not, so the channel keeps them all in out.aux.
    const PackedQuatKey key = encodePackedKey(mean, 0);
    const Quat back = decoded(key);
    double worst = 0;
    for (const Quat& r : q) worst = std::max(worst, rotationError(back, r));
    if (worst <= tolerance) {
      out.type = PACKED_CONST;
      out.aux = aux;
      out.constant.signAndCorrection = key.signAndCorrection;
      out.constant.x = key.x;
      out.constant.y = key.y;
      out.constant.z = key.z;
      out.maxError = worst;
      return out;
    }
  }
  // Z only: x and y held at their means, one sign and one correction.
  {
    bool oneSign = true;
    // One byte serves the whole channel, so a w that changes sign along the way rules this form
    // out.
    for (const Quat& r : q) oneSign &= (r.w < 0) == (q[0].w < 0);
    double mx = 0, my = 0;
    for (const Quat& r : q) mx += r.x, my += r.y;
    mx /= double(n);
    my /= double(n);
    if (oneSign) {
      std::vector<PackedQuatKey> keys(n);
      // Movement in x or y is not tested by itself; it shows up as rotation error once every key
      // is given the means.
      const Half16 hx = encodeHalf16(mx), hy = encodeHalf16(my);
      for (size_t i = 0; i < n; ++i) {
        keys[i].aux = aux[i];
        keys[i].x = hx;
        keys[i].y = hy;
        keys[i].z = encodeHalf16(q[i].z);
      }
      double worst;
      bestCorrection(keys, q, q[0].w < 0, &worst);
      if (worst <= tolerance) {
        out.type = PACKED_Z_KEYS;
        out.aux = aux;
        for (const PackedQuatKey& k : keys) out.z.push_back(k.z);
        out.zKeys.signAndCorrection = keys[0].signAndCorrection;
        out.zKeys.x = hx;
        out.zKeys.y = hy;
        out.maxError = worst;
        return out;
      }
    }
  }
  // Full keys have a sign and correction each. Their error is recorded but not held against the
  // tolerance, as there is no finer form to fall back on.
  out.type = PACKED_KEYS;
  out.keys.resize(n);
  double worst = 0;
  for (size_t i = 0; i < n; ++i) {
    out.keys[i] = encodePackedKey(q[i], aux[i]);
    worst = std::max(worst, rotationError(decoded(out.keys[i]), q[i]));
  }
  out.maxError = worst;
  return out;
}

std::unique_ptr<EncodedClip> encodeClip(const RawClip& raw, double tolerance) {
  auto out = std::make_unique<EncodedClip>();
  out->name = raw.name;
  const size_t n = raw.frames.size();
  for (const SolvedPose& p : raw.frames)
    out->roots.push_back({static_cast<float>(p.root.x), static_cast<float>(p.root.y), static_cast<float>(p.root.z)});
  out->channels.resize(BONE_COUNT);
  for (int b = 0; b < BONE_COUNT; ++b) {
    std::vector<Quat> rotations(n);
    std::vector<uint8_t> aux(n);
    for (size_t f = 0; f < n; ++f) {
      rotations[f] = toEngine(raw.frames[f].local[b]);
      aux[f] = raw.frames[f].aux[b];
    }
    out->channels[b] = encodeChannel(rotations, aux, tolerance);
  }
  // Pointers last: the vectors no longer move.
  for (int b = 0; b < BONE_COUNT; ++b) {
    EncodedChannel& c = out->channels[b];
    out->types.push_back(c.type);
    if (c.type == PACKED_CONST) {
      // The aux bytes and z values are separate arrays that the record refers to; full keys carry
      // their aux inside each key and need no such link.
      c.constant.aux = c.aux.data();
      out->pointers.push_back(&c.constant);
    } else if (c.type == PACKED_Z_KEYS) {
      c.zKeys.aux = c.aux.data();
      c.zKeys.z = c.z.data();
      out->pointers.push_back(&c.zKeys);
    } else {
      out->pointers.push_back(c.keys.data());
    }
  }
  // Taken after the last push_back, since a growing vector would leave these pointers dangling.
  out->clip = {static_cast<int32_t>(n), out->roots.data(), out->types.data(), out->pointers.data()};
  return out;
}

ChannelMix channelMix(const MotionClip& clip, int boneCount) {
  ChannelMix m;
  for (int b = 0; b < boneCount; ++b) {
    switch (clip.channelTypes[b]) {
      case PACKED_KEYS:
        ++m.keys;
        break;
      case PACKED_CONST:
        ++m.constant;
        break;
      case PACKED_Z_KEYS:
        ++m.zKeys;
        break;
      // An unknown type is not counted, so the three counts can add up to less than boneCount.
      default:
        break;
    }
  }
  return m;
}

namespace {

std::string hex16(Half16 h) {
  // "0x", four digits and the terminator take 7 of the 8 bytes.
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04x", h);
  return buf;
}

// Returns the name to refer to. An array is written to out only when some byte is non-zero, so the
// caller must call this before it appends the definition that uses the name.
std::string auxArray(const EncodedChannel& c, const std::string& name, const std::string& zeroAux, std::string& out) {
  bool any = false;
  for (uint8_t a : c.aux) any |= a != 0;
  if (!any) return zeroAux;
  out += "static const uint8_t " + name + "[" + std::to_string(c.aux.size()) +
         "] = " + byteArrayBody(c.aux.data(), c.aux.size()) + ";\n";
  return name;
}

}  // namespace

std::string clipSource(const EncodedClip& clip, const std::string& symbol, const std::string& zeroAux) {
  std::string out;
  const size_t n = clip.roots.size();
  out += "static const RootTranslation " + symbol + "Roots[" + std::to_string(n) + "] = {\n";
  for (const RootTranslation& r : clip.roots)
    out += "  {" + floatLiteral(r.x) + ", " + floatLiteral(r.y) + ", " + floatLiteral(r.z) + "},\n";
  out += "};\n";
  // What goes into the channel table for each bone: a key array by its name, which decays to a
  // pointer, and a single record by its address.
  std::vector<std::string> refs;
  for (int b = 0; b < BONE_COUNT; ++b) {
    const EncodedChannel& c = clip.channels[b];
    const std::string base = symbol + "Bone" + std::to_string(b);
    if (c.type == PACKED_KEYS) {
      out += "static const PackedQuatKey " + base + "[" + std::to_string(n) + "] = {\n";
      for (const PackedQuatKey& k : c.keys)
        out += "  {" + std::to_string(k.aux) + ", " + std::to_string(k.signAndCorrection) + ", " + hex16(k.x) + ", " +
               hex16(k.y) + ", " + hex16(k.z) + "},\n";
      out += "};\n";
      refs.push_back(base);
    } else if (c.type == PACKED_CONST) {
      const std::string aux = auxArray(c, base + "Aux", zeroAux, out);
      out += "static const PackedConstChannel " + base + " = {" + aux + ", " +
             std::to_string(c.constant.signAndCorrection) + ", 0, " + hex16(c.constant.x) + ", " + hex16(c.constant.y) +
             ", " + hex16(c.constant.z) + "};\n";
      refs.push_back("&" + base);
    } else {
      const std::string aux = auxArray(c, base + "Aux", zeroAux, out);
      out += "static const Half16 " + base + "Z[" + std::to_string(n) + "] = {";
      // Twelve values to a line; the comma after the last one is legal in an initialiser.
      for (size_t i = 0; i < c.z.size(); ++i) out += (i % 12 == 0 ? "\n  " : " ") + hex16(c.z[i]) + ",";
      out += "\n};\n";
      out += "static const PackedZKeysChannel " + base + " = {" + aux + ", " + base + "Z, " +
             std::to_string(c.zKeys.signAndCorrection) + ", 0, " + hex16(c.zKeys.x) + ", " + hex16(c.zKeys.y) +
             ", {0, 0}};\n";
      refs.push_back("&" + base);
    }
  }
  out += "static const uint8_t " + symbol + "Types[" + std::to_string(BONE_COUNT) +
         "] = " + byteArrayBody(clip.types.data(), clip.types.size()) + ";\n";
  out += "static const void* const " + symbol + "Channels[" + std::to_string(BONE_COUNT) + "] = {\n";
  for (const std::string& r : refs) out += "  " + r + ",\n";
  out += "};\n";
  // The initialisers are positional, so this order has to match the members of MotionClip, as it
  // does in encodeClip.
  out += "static const MotionClip " + symbol + " = {" + std::to_string(n) + ", " + symbol + "Roots, " + symbol +
         "Types, " + symbol + "Channels};\n\n";
  return out;
}
