#include "characters/figures.h"

#include <cmath>

#include "characters/random_source.h"

namespace {

struct Sculptor {
  const RawSkeleton& s;
  Shape shape;
  explicit Sculptor(const RawSkeleton& sk) : s(sk) {}

  V3 at(int b) const { return s.bones[b].joint; }
  int group(double k) {
    shape.groups.push_back({k});
    return static_cast<int>(shape.groups.size()) - 1;
  }
  int floorGroup(double k, double floorY, double floorK) {
    shape.groups.push_back({k, true, floorY, floorK});
    return static_cast<int>(shape.groups.size()) - 1;
  }
  Primitive& cone(int g, V3 a, double ra, V3 b, double rb, int bone, int start = -1, int end = -1, double sb = 0.3,
                  double eb = 0.3) {
    Primitive p;
    p.kind = Primitive::CONE;
    p.a = a;
    p.b = b;
    p.ra = ra;
    p.rb = rb;
    p.bone = bone;
    p.startBone = start;
    p.endBone = end;
    p.startBlend = sb;
    p.endBlend = eb;
    p.group = g;
    shape.primitives.push_back(p);
    return shape.primitives.back();
  }
  // An ellipsoid whose own y axis points along `along`; its own x axis is
  // kept as close to data x as that allows.
  Primitive& ellipsoid(int g, V3 centre, V3 radii, V3 along, int bone, int start = -1, int end = -1, double sb = 0.3,
                       double eb = 0.3) {
    Primitive p;
    p.kind = Primitive::ELLIPSOID;
    p.centre = centre;
    p.radii = radii;
    p.frame = rotationBetween({0, 1, 0}, along);
    p.bone = bone;
    p.startBone = start;
    p.endBone = end;
    p.startBlend = sb;
    p.endBlend = eb;
    p.group = g;
    shape.primitives.push_back(p);
    return shape.primitives.back();
  }
};

const V3 UP{0, 1, 0};

// Everything that differs between the two, in data units.
struct Look {
  // torso
  V3 pelvisR;
  double pelvisUp;  // pelvis centre above the hips
  V3 waistR, chestR;
  double waistUp, chestUp;
  bool bust;
  double yokeR0, yokeR1;  // trapezius slope, neck side to shoulder
  double yokeDrop;        // how far below the shoulder joint the slope ends
  V3 deltoidAt;           // the shoulder cap's top from the shoulder joint, x outwards
  double neckR0, neckR1;  // at the base and under the jaw
  V3 collarR;             // 0: no collar
  // head: modelled at one size and scaled by headScale about the head joint
  double headScale;
  V3 headR, headAt, jawR, jawAt;
  bool ears;
  V3 noseR;  // 0: no nose
  V3 chinR;  // 0: no chin of its own; at the jaw's front, below the nose
  V3 capR, capAt;
  // limbs
  double upperR0, elbowR, foreR0, wristR;
  double armTop;  // where the upper arm's round top sits down the arm from the shoulder joint
  V3 deltoidR;
  double cuffR;             // jacket sleeve cuff; 0: none
  V3 palmR;                 // thickness, half length, half width
  double fingerT, fingerW;  // the finger mass's first piece, thickness and half width; the later ones thin
  double fingerLen[3];
  double thumbR0, thumbR1, thumbLen[2];
  double shellGrow;                   // the hand's shell over the hand, all round
  double shellFillIn, shellFillDown;  // where the shell fills the fingers' curl, from the knuckles
  double thighR0;
  double thighLean;  // the top of the thigh in under the pelvis
  double thighR1, kneeR, calfR, ankleR;
  double trouserR;  // a trouser leg's radius down the shin; 0: bare legs
  double trouserCuffR;
  // shoes
  V3 shoeR, toeR, heelR;
  double shoeForward, heelBack, soleK;
};

const Look BOY_LOOK = {
    .pelvisR = {10.2, 6.6, 7.3},
    .pelvisUp = 0.4,
    .waistR = {9.8, 8.5, 6.8},
    .chestR = {10.0, 8.5, 7.4},
    .waistUp = 3,
    .chestUp = 0.5,
    .bust = false,
    .yokeR0 = 4.4,
    .yokeR1 = 4.0,
    .yokeDrop = 4.4,
    .deltoidAt = {-0.6, -1.3, 0},
    .neckR0 = 3.6,
    .neckR1 = 3.2,
    .collarR = {4.8, 1.7, 4.6},
    .headScale = 0.79,
    .headR = {11.2, 12.4, 11.7},
    .headAt = {0, 11.8, 1.6},
    .jawR = {8.1, 6.6, 8.4},
    .jawAt = {0, 6.9, 3.4},
    .ears = true,
    .noseR = {1.5, 2.0, 3.6},
    .chinR = {2.8, 2.1, 2.5},
    .capR = {12.0, 12.0, 12.7},
    .capAt = {0, 14.6, -0.6},
    .upperR0 = 3.7,
    .elbowR = 3.15,
    .foreR0 = 3.2,
    .wristR = 2.2,
    .armTop = 2.6,
    .deltoidR = {3.5, 4.6, 3.8},
    .cuffR = 3.2,
    .palmR = {1.45, 3.5, 2.8},
    .fingerT = 1.15,
    .fingerW = 2.6,
    .fingerLen = {2.4, 1.9, 1.5},
    .thumbR0 = 1.0,
    .thumbR1 = 0.8,
    .thumbLen = {2.3, 1.7},
    .shellGrow = 0.25,
    .shellFillIn = 1.1,
    .shellFillDown = 1.0,
    .thighR0 = 4.9,
    .thighLean = 0.5,
    .thighR1 = 4.6,
    .kneeR = 4.15,
    .calfR = 0,
    .ankleR = 3.2,
    .trouserR = 3.95,
    .trouserCuffR = 4.0,
    .shoeR = {4.1, 4.2, 9.4},
    .toeR = {4.0, 4.1, 3.3},
    .heelR = {3.6, 4.0, 3.7},
    .shoeForward = 3.6,
    .heelBack = 2.8,
    .soleK = 0.6,
};

const Look GIRL_LOOK = {
    .pelvisR = {10.4, 8.5, 8.0},
    .pelvisUp = -0.5,
    .waistR = {8.3, 8.0, 6.5},
    .chestR = {9.2, 9.5, 6.7},
    .waistUp = 4,
    .chestUp = 1,
    .bust = true,
    .yokeR0 = 4.2,
    .yokeR1 = 3.3,
    .yokeDrop = 3.8,
    .deltoidAt = {-0.3, -0.6, 0},
    .neckR0 = 4.3,
    .neckR1 = 3.7,
    .collarR = {0, 0, 0},
    .headScale = 1.0,
    .headR = {9.9, 11.6, 10.8},
    .headAt = {0, 11.6, 1.3},
    .jawR = {7.2, 6.8, 7.5},
    .jawAt = {0, 5.6, 3.0},
    .ears = false,
    .noseR = {1.3, 1.8, 2.1},
    .chinR = {3.0, 2.2, 2.6},
    .capR = {11.2, 12.4, 12.0},
    .capAt = {0, 12.6, -0.9},
    .upperR0 = 3.3,
    .elbowR = 2.75,
    .foreR0 = 2.85,
    .wristR = 1.9,
    .armTop = 0.8,
    .deltoidR = {3.5, 5.2, 3.7},
    .cuffR = 0,
    .palmR = {1.2, 4.3, 2.5},
    .fingerT = 0.95,
    .fingerW = 2.3,
    .fingerLen = {3.0, 2.4, 1.9},
    .thumbR0 = 0.9,
    .thumbR1 = 0.72,
    .thumbLen = {2.8, 2.1},
    // Slimmer: her hands hang close by the skirt.
    .shellGrow = 0.1,
    .shellFillIn = 0.8,
    .shellFillDown = 1.8,
    .thighR0 = 6.3,
    .thighLean = 1.5,
    .thighR1 = 5.4,
    .kneeR = 4.2,
    .calfR = 4.7,
    .ankleR = 2.5,
    .trouserR = 0,
    .trouserCuffR = 0,
    .shoeR = {3.2, 3.0, 8.8},
    .toeR = {3.0, 3.4, 2.4},
    .heelR = {2.9, 3.2, 2.9},
    .shoeForward = 4.6,
    .heelBack = 1.8,
    .soleK = 0.8,
};

void torso(Sculptor& k, const Look& l) {
  const int g = k.group(4.0);
  k.ellipsoid(g, k.at(HIPS) + V3{0, l.pelvisUp, -0.2}, l.pelvisR, UP, HIPS, -1, SPINE, 0.3, 0.35);
  k.ellipsoid(g, k.at(SPINE) + V3{0, l.waistUp, 0.7}, l.waistR, UP, SPINE, HIPS, CHEST, 0.35, 0.35);
  k.ellipsoid(g, k.at(CHEST) + V3{0, l.chestUp, 0.6}, l.chestR, UP, CHEST, SPINE, -1, 0.35);
  if (l.bust) {
    for (double sx : {-1.0, 1.0}) k.ellipsoid(g, k.at(CHEST) + V3{sx * 3.7, 0.4, 3.4}, {4.0, 3.8, 3.5}, UP, CHEST);
  }
  // From the side of the neck down to the shoulder: a sloping line, never a
  // square corner.
  for (int side = 0; side < 2; ++side) {
    const int clav = side ? CLAVICLE_R : CLAVICLE_L;
    const int upper = side ? UPPER_ARM_R : UPPER_ARM_L;
    const double sx = side ? 1.0 : -1.0;
    k.cone(g, k.at(clav) + V3{-sx * 1.6, -1.4, -0.4}, l.yokeR0, k.at(upper) + V3{-sx * 1.8, -l.yokeDrop, 0}, l.yokeR1,
           clav, CHEST, -1, 0.6);
  }
  if (l.collarR.x > 0)
    k.ellipsoid(g, k.at(NECK) + V3{0, -1.6, -0.6}, l.collarR, normalized(V3{0, 1, 0.25}), NECK, CHEST, -1, 0.6);
  // The neck leans forward into the head and thins under the jaw.
  k.cone(g, k.at(NECK) + V3{0, -3, -0.6}, l.neckR0, k.at(HEAD) + V3{0, 3.0, 0.6}, l.neckR1, NECK, CHEST, HEAD, 0.3,
         0.3);
}

void head(Sculptor& k, const Look& l, Figure& f, Rng& rng, bool boy) {
  const int g = k.group(2.5);
  const V3 h = k.at(HEAD);
  const double hs = l.headScale;
  k.ellipsoid(g, h + l.headAt * hs, l.headR * hs, UP, HEAD);
  k.ellipsoid(g, h + l.jawAt * hs, l.jawR * hs, UP, HEAD);
  // The nose keeps its size on a smaller head: it is what tells the face
  // from the back of the head in a silhouette.
  if (l.noseR.x > 0) k.ellipsoid(g, h + V3{0, l.headAt.y - 2.6, l.headAt.z + l.headR.z - 0.3} * hs, l.noseR, UP, HEAD);
  // A chin under the nose closes the face's profile: without it the jaw
  // runs back from the nose into the neck and the head reads as bowed.
  if (l.chinR.x > 0)
    k.ellipsoid(g, h + V3{0, l.jawAt.y - 3.6, l.jawAt.z + l.jawR.z - 2.0} * hs, l.chinR * hs, UP, HEAD);
  if (l.ears)
    for (double sx : {-1.0, 1.0})
      k.ellipsoid(g, h + V3{sx * (l.headR.x - 0.6), 9.2, 0.6} * hs, V3{1.6, 2.6, 2.1} * hs, UP, HEAD);
  f.headCentre = h + l.capAt * hs;
  f.headScale = hs;
  k.ellipsoid(g, f.headCentre, l.capR * hs, UP, HEAD).tag = TAG_HAIR;

  // Fringe over the forehead.
  const V3 fringeAt = h + V3{0, l.capAt.y + l.capR.y * 0.45, l.capAt.z + l.capR.z * 0.78} * hs;
  k.ellipsoid(g, fringeAt, V3{l.capR.x * 0.78, 3.0, 3.4} * hs, normalized(V3{0, 1, 0.55}), FRINGE, HEAD, -1, 0.5).tag =
      TAG_FRINGE;
  // Side hair over the temples, and below it the sideburns or locks.
  for (int side = 0; side < 2; ++side) {
    const int first = side ? HAIR_RIGHT_1 : HAIR_LEFT_1;
    const double sx = side ? 1.0 : -1.0;
    const int tag = side ? TAG_SIDE_R : TAG_SIDE_L;
    const V3 a = k.at(first), b = k.at(first + 1), tip = chainTip(k.s, first + 1);
    if (boy) {
      // Short over the ears: a thick lock here reads as a bob.
      k.ellipsoid(g, a + V3{-sx * 1.1, 0.8, -0.8} * hs, V3{1.6, 2.9, 4.2} * hs, normalized(b - a), first, HEAD,
                  first + 1, 0.5, 0.3)
          .tag = tag;
      k.ellipsoid(g, lerp(b, tip, 0.3) + V3{-sx * 0.7, 0, 0} * hs, V3{1.1, 1.8, 1.5} * hs, normalized(tip - b),
                  first + 1, first, -1, 0.5)
          .tag = tag;
    } else {
      k.ellipsoid(g, lerp(a, b, 0.5) + V3{sx * 0.2, 0, -0.6}, {2.0, length(b - a) * 0.65, 3.6}, normalized(b - a),
                  first, HEAD, first + 1, 0.4, 0.3)
          .tag = tag;
      // The lock's end turns in towards the neck and thins to a point at the
      // jaw, so that the outline runs down the cheek like hair rather than
      // ending in a rounded lobe like an ear.
      const V3 end = tip + V3{-sx * 1.2, 3.2, -0.9};
      k.ellipsoid(g, lerp(b, end, 0.4), {1.0, length(end - b) * 0.62, 2.0}, normalized(end - b), first + 1, first, -1,
                  0.4)
          .tag = tag;
    }
  }
  if (boy) {
    // Locks over the crown and the back, each combed away from the whorl
    // at the back of the crown, hanging a little off the skull at its end
    // so that the outline shows a row of rounded locks; each rides on the
    // bone nearest to it.
    const V3 whorl = normalized(V3{0, 1, -0.45});
    for (int i = 0; i < 16; ++i) {
      const double az = rng.range(-M_PI, M_PI);
      const double el = rng.range(0.15, 1.45);
      const V3 dir{std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
      if (dir.z > 0.45 && el < 0.9) continue;  // keep the face clear
      const V3 surface = f.headCentre + V3{dir.x * l.capR.x, dir.y * l.capR.y, dir.z * l.capR.z} * hs;
      V3 fall = dir * dot(dir, whorl) - whorl;
      fall = length(fall) > 0.1 ? normalized(fall) : V3{0, 0, -1};
      const V3 at = surface + fall * (2.0 * hs) - dir * (0.3 * hs);
      int bone = HAIR_BACK_1;
      double best = 1e9;
      for (int b : {HAIR_BACK_1, HAIR_BACK_2, HAIR_BACK_3, HAIR_BACK_4, FRINGE, HAIR_LEFT_1, HAIR_RIGHT_1}) {
        const double d = length(k.at(b) - at);
        if (d < best) best = d, bone = b;
      }
      const double width = rng.range(1.8, 2.3), len = rng.range(4.2, 5.2);
      k.ellipsoid(g, at, V3{width, len, width} * hs, fall, bone, HEAD, -1, 0.6).tag = TAG_HAIR;
    }
  }
  // Back hair: the nape for the boy, the long fall for the girl.
  const int gl = boy ? g : k.group(4.0);
  for (int i = 0; i < 4; ++i) {
    const int b = HAIR_BACK_1 + i;
    const V3 a = k.at(b), e = i < 3 ? k.at(b + 1) : chainTip(k.s, b);
    const double len = length(e - a);
    const int prev = i == 0 ? HEAD : b - 1, next = i < 3 ? b + 1 : -1;
    if (boy) {
      // The last piece stays short, up on the skull, and half on the head:
      // hanging lower it melted into the neck and the collar, and the
      // swinging chain tore the skin between them.
      const bool last = i == 3;
      k.ellipsoid(gl, lerp(a, e, last ? 0.2 : 0.5) + V3{0, 0, 1.4 * hs},
                  {(8.5 - 1.4 * i) * hs, len * (last ? 0.45 : 0.75), 2.6 * hs}, normalized(e - a), b, prev,
                  last ? HEAD : next, 0.4, last ? 1.0 : 0.3)
          .tag = TAG_HAIR;
    } else {
      // A ponytail rather than a curtain of hair: narrow where it is tied at
      // the crown, fuller down its fall, tapering to its end, so that from
      // behind the neck and the shoulders show beside it.
      const double width[4] = {4.4, 5.0, 4.2, 2.8}, thick[4] = {4.4, 4.4, 3.6, 2.6};
      // Carried off the back, so that a gap shows between the tail and the
      // neck, and the arm behind her, from the side.
      const double off[4] = {0, 1.6, 3.0, 3.9};
      const V3 along = normalized(e - a), at = V3{0, 0, -off[i]};
      if (i < 3) {
        k.ellipsoid(gl, lerp(a, e, 0.5) + at, {width[i], len * 0.68, thick[i]}, along, b, prev, next, 0.35, 0.35).tag =
            TAG_LONG_HAIR;
        continue;
      }
      // The end parts into locks that fan out a little, back and to the
      // sides, so that the outline ends in points rather than one rounded
      // lobe.
      const struct {
        V3 lean;
        double reach, r;
      } locks[] = {{{0, 0, 0.08}, 0.82, 1.9},
                   {{0, 0, -0.55}, 0.5, 1.5},
                   {{-0.45, 0, -0.15}, 0.45, 1.4},
                   {{0.45, 0, -0.15}, 0.45, 1.4}};
      for (const auto& lock : locks) {
        const V3 dir = normalized(along + lock.lean);
        k.ellipsoid(gl, a + at + dir * (len * lock.reach * 0.75), {lock.r, len * lock.reach * 0.7, lock.r * 0.95}, dir,
                    b, prev, -1, 0.35)
            .tag = TAG_LONG_HAIR;
      }
    }
  }
}

// The frame a hand is modelled in: down the hanging forearm, forward, and
// in towards the body.
struct HandFrame {
  int fore, hand, fingers, thumb;
  V3 down, fwd, in;
};

HandFrame handFrame(const Sculptor& k, bool left) {
  const double sx = left ? -1.0 : 1.0;
  HandFrame h;
  h.fore = left ? FORE_ARM_L : FORE_ARM_R;
  h.hand = left ? HAND_L : HAND_R;
  h.fingers = left ? FINGERS_L : FINGERS_R;
  h.thumb = left ? THUMB_L : THUMB_R;
  h.down = normalized(k.at(h.hand) - k.at(h.fore));
  h.fwd = normalized(cross(V3{sx, 0, 0}, h.down) * -sx);
  // Towards the body, square to the hanging forearm.
  h.in = normalized(cross(h.down, h.fwd) * sx);
  return h;
}

// A hand, loosely closed: a slim palm facing the body, the finger mass
// curling in towards it in three pieces, the thumb standing off the front of
// the palm and curling in after the fingers. The fingers have one bone
// between them, so the curl is modelled. grow thickens every piece by that
// much (data units).
void sculptHand(Sculptor& k, const Look& l, bool left, double grow) {
  const HandFrame h = handFrame(k, left);
  const V3 down = h.down, fwd = h.fwd, in = h.in;
  const int gh = k.group(0.8);
  const double handLen = length(k.at(h.fingers) - k.at(h.hand));
  const V3 g{grow, grow, grow};
  k.ellipsoid(gh, k.at(h.hand) + down * (handLen * 0.5), l.palmR + g, down, h.hand, h.fore, -1, 0.3);
  const V3 curl[3] = {down, normalized(down + in * 0.9), normalized(in - down * 0.25)};
  V3 at = k.at(h.fingers) - down * 0.5;
  for (int j = 0; j < 3; ++j) {
    const double len = l.fingerLen[j];
    k.ellipsoid(gh, at + curl[j] * (len * 0.5),
                V3{l.fingerT * (1 - 0.1 * j), len * 0.62, l.fingerW * (1 - 0.08 * j)} + g, curl[j], h.fingers,
                j == 0 ? h.hand : -1, -1, 0.4);
    at += curl[j] * len;
  }
  // The thumb's root sits well inside the palm's front edge: standing off
  // it, a thin hand left the thumb a piece of its own.
  const V3 base = k.at(h.thumb) - down * 0.6 - fwd * 0.7 + in * 0.2;
  const V3 bend = base + normalized(down * 0.75 + fwd * 0.35 + in * 0.3) * l.thumbLen[0];
  k.cone(gh, base, l.thumbR0 + grow, bend, l.thumbR1 + grow, h.thumb, h.hand, -1, 0.35).chain = 0;
  k.cone(gh, bend, l.thumbR1 + grow, bend + normalized(down * 0.45 + in * 0.85 - fwd * 0.1) * l.thumbLen[1],
         l.thumbR1 * 0.9 + grow, h.thumb)
      .chain = 0;
}

// The shell over a hand: the hand a little fuller, the space between the
// curled fingers and the palm filled, and a web from the thumb to the
// fingers, so that neither the curl reads as a hook nor the thumb as a
// spike.
Shape handShell(const RawSkeleton& s, const Look& l, bool left) {
  Sculptor k(s);
  sculptHand(k, l, left, l.shellGrow);
  const HandFrame h = handFrame(k, left);
  const int g = k.shape.primitives.back().group;
  k.shape.groups[g].k = 1.4;
  const V3 knuckles = k.at(h.fingers);
  k.ellipsoid(g, knuckles + h.down * l.shellFillDown + h.in * l.shellFillIn,
              {l.fingerT + 2 * l.shellGrow, 2.2, l.fingerW * 0.85}, h.down, h.fingers, h.hand, -1, 0.4);
  // From the thumb's bend (as sculptHand places it) to the front of the
  // fingers.
  const V3 base = k.at(h.thumb) - h.down * 0.6 - h.fwd * 0.7 + h.in * 0.2;
  const V3 bend = base + normalized(h.down * 0.75 + h.fwd * 0.35 + h.in * 0.3) * l.thumbLen[0];
  const V3 indexFront = knuckles + h.down * 1.0 + h.fwd * (l.fingerW * 0.5);
  k.ellipsoid(g, lerp(bend, indexFront, 0.45), {l.thumbR0 + 0.3, length(indexFront - bend) * 0.6, l.thumbR0 + 0.6},
              normalized(indexFront - bend), h.thumb, h.hand, -1, 0.5);
  k.shape.prepare();
  return k.shape;
}

void arm(Sculptor& k, const Look& l, bool left) {
  const double sx = left ? -1.0 : 1.0;
  const int clav = left ? CLAVICLE_L : CLAVICLE_R, upper = left ? UPPER_ARM_L : UPPER_ARM_R;
  const int fore = left ? FORE_ARM_L : FORE_ARM_R, hand = left ? HAND_L : HAND_R;
  const V3 upDown = normalized(k.at(fore) - k.at(upper));
  const V3 down = normalized(k.at(hand) - k.at(fore));
  const double foreLen = length(k.at(hand) - k.at(fore));
  const int g = k.group(2.0);
  // The shoulder cap sits low enough that its top runs on from the slope of
  // the trapezius instead of standing above it.
  k.ellipsoid(g, k.at(upper) + V3{sx * l.deltoidAt.x, l.deltoidAt.y - l.deltoidR.y, l.deltoidAt.z}, l.deltoidR, upDown,
              upper, clav, -1, 0.3);
  // Upper arm, elbow, the forearm's swell and the wrist as one plain union
  // whose radii meet at each joint: no ring of swelling at the elbow. The
  // elbow's weights reach well up the upper arm and down the forearm, so a
  // bend folds over a span instead of pinching at one ring.
  const V3 swell = k.at(fore) + down * (foreLen * 0.28);
  // The upper arm's round top stays under the shoulder cap: standing above
  // it, it makes a point at the end of the shoulder line.
  k.cone(g, k.at(upper) + upDown * l.armTop, l.upperR0, k.at(fore), l.elbowR, upper, clav, fore, 0.3, 0.3).chain = 0;
  k.cone(g, k.at(fore), l.elbowR, swell, l.foreR0, fore, upper, -1, 0.9).chain = 0;
  k.cone(g, swell, l.foreR0, k.at(hand) - down * 0.6, l.wristR, fore, -1, hand, 0.3, 0.1).chain = 0;
  if (l.cuffR > 0)
    k.cone(g, k.at(hand) - down * 3.2, l.cuffR * 0.9, k.at(hand) - down * 1.1, l.cuffR, fore, -1, hand, 0.3, 0.15);
  sculptHand(k, l, left, 0);
}

void leg(Sculptor& k, const Look& l, bool left) {
  const int thigh = left ? THIGH_L : THIGH_R, shin = left ? SHIN_L : SHIN_R;
  const int foot = left ? FOOT_L : FOOT_R, toe = left ? TOE_L : TOE_R;
  const int g = k.group(3.0);
  const V3 hip = k.at(thigh), knee = k.at(shin), ankle = k.at(foot);
  // Thigh tapering to the knee, the shin to a slim ankle, in one plain union
  // whose radii meet at the knee: no bead there. The top of the thigh leans
  // in under the pelvis, clear of the hanging hand, but leaves a gap between
  // the thighs: merged there, a leg lifted forward pulls a web out of the
  // other.
  const double sx = left ? -1.0 : 1.0;
  const V3 midThigh = lerp(hip, knee, 0.55);
  k.cone(g, hip + V3{-sx * l.thighLean, 2, 0}, l.thighR0, midThigh, l.thighR1, thigh, HIPS, -1, 0.35).chain = 0;
  // The knee's weights spread over both sides: a deep bend (landing,
  // running) folds the back of the knee over a span instead of crushing one
  // ring.
  k.cone(g, midThigh, l.thighR1, knee, l.kneeR, thigh, -1, shin, 0.3, 0.4).chain = 0;
  // A trouser leg falls straight from the knee instead of tapering to the
  // ankle, and ends in a cuff over the shoe.
  k.cone(g, knee, l.kneeR, ankle + V3{0, 2.5, 0}, l.trouserR > 0 ? l.trouserR : l.ankleR, shin, thigh, foot, 0.2, 0.1)
      .chain = 0;
  if (l.calfR > 0) {
    // Long and low enough to melt into the shin rather than sit on it.
    const V3 c = lerp(knee, ankle, 0.33) + V3{0, 0, -1.1};
    k.ellipsoid(g, c, {l.calfR * 0.88, length(ankle - knee) * 0.3, l.calfR}, UP, shin);
  }
  if (l.trouserCuffR > 0)
    k.cone(g, ankle + V3{0, 6.0, -0.2}, l.trouserR, ankle + V3{0, 1.4, -0.3}, l.trouserCuffR, shin, -1, foot, 0.3, 0.3);
  const double ground = -k.s.hipHeight;
  const int gs = k.floorGroup(1.6, ground, l.soleK);
  k.ellipsoid(gs, ankle + V3{0, -(ankle.y - ground) * 0.5, l.shoeForward}, l.shoeR, UP, foot, -1, shin, 0.3, 0.35);
  k.ellipsoid(gs, k.at(toe) + V3{0, 0.5, 0.6}, l.toeR, {0, 0, 1}, toe, foot, -1, 0.45);
  // The heel stands out behind the ankle: with the nose and the fringe it
  // tells the back from the front.
  k.ellipsoid(gs, ankle + V3{0, -(ankle.y - ground) * 0.45, -l.heelBack}, l.heelR, UP, foot, -1, shin, 0.3, 0.4);
  k.cone(gs, ankle + V3{0, 1.2, -0.5}, l.ankleR * 0.98, ankle + V3{0, -1.6, 0.2}, l.ankleR * 1.1, foot, shin, -1, 0.5);
}

Bell clothBell(const RawSkeleton& s) {
  Bell b;
  if (s.character == Character::BOY) {
    // A shirt worn loose over the trousers: it comes out of the trunk at
    // the waist, widens over the hips and then hangs straight to a hem
    // just above the tops of the thighs, a little lower at the back. Its
    // hem curves up at the sides, above where the thighs turn, so it needs
    // no room there for a raised or spread thigh and hangs close instead
    // of flaring like a skirt.
    b.top = 12;
    b.bottomFront = -4.0;
    b.bottomBack = -6.0;
    b.tailPower = 1.0;
    b.sideRise = 3.0;
    b.topRx = 9.5;
    b.topRz = 6.6;
    b.hemRx = 14.0;
    b.hemRz = 9.8;
    b.topZ = 0.7;
    b.hemZ = -0.3;
    b.flare = 0.6;
    b.edgeK = 0.8;
    b.shell = 1.2;
  } else {
    // Skirt: snug at the waist, over the hips, then an A-line flare.
    b.top = 15;
    b.bottomFront = -38;
    b.bottomBack = -39.5;
    b.topRx = 8.2;
    b.topRz = 6.4;
    // Room for a running stride and a wide step inside the hem, and for the tops of the
    // thighs under the hips.
    b.hemRx = 20.5;
    b.hemRz = 17.0;
    b.topZ = 0.2;
    b.hemZ = 0.6;
    b.flare = 0.45;
    b.edgeK = 1.4;
  }
  b.root = CLOTH_ROOT;
  for (int i = 0; i < 4; ++i) {
    b.front[i] = CLOTH_FRONT_1 + i;
    b.back[i] = CLOTH_BACK_1 + i;
    const double sf = (b.top - s.bones[CLOTH_FRONT_1 + i].joint.y) / (b.top - b.bottomFront);
    const double sb = (b.top - s.bones[CLOTH_BACK_1 + i].joint.y) / (b.top - b.bottomBack);
    b.levels[i] = 0.5 * (sf + sb);
  }
  return b;
}

}  // namespace

V3 chainTip(const RawSkeleton& s, int last) {
  const V3 a = s.bones[s.bones[last].parent].joint, b = s.bones[last].joint;
  return b + (b - a);
}

Figure makeFigure(const RawSkeleton& s) {
  const bool boy = s.character == Character::BOY;
  const Look& l = boy ? BOY_LOOK : GIRL_LOOK;
  Rng rng(boy ? 0x6b6f79u : 0x6769726cu);
  Figure f;
  Sculptor k(s);
  k.shape.joinK = 1.5;
  torso(k, l);
  head(k, l, f, rng, boy);
  arm(k, l, true);
  arm(k, l, false);
  leg(k, l, true);
  leg(k, l, false);
  f.body = k.shape;
  f.body.prepare();
  f.hands[0] = handShell(s, l, true);
  f.hands[1] = handShell(s, l, false);
  f.cloth.isBell = true;
  f.cloth.bell = clothBell(s);
  return f;
}
