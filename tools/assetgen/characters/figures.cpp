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
  V3 pelvisR, waistR, chestR;
  double waistUp, chestUp;
  bool bust;
  double yokeR0, yokeR1;  // trapezius slope, neck side to shoulder
  double neckR0, neckR1;  // at the base and under the jaw
  V3 collarR;             // 0: no collar
  // head
  V3 headR, headAt, jawR, jawAt;
  bool ears, nose;
  V3 capR, capAt;
  // limbs
  double upperR0, upperR1, elbowR, foreR0, wristR;
  V3 deltoidR;
  double cuffR;  // jacket sleeve cuff; 0: none
  V3 palmR, fingersR;
  double thumbR0, thumbR1, thumbLen;
  double thighR0, thighR1, kneeR, calfR, ankleR;
  double trouserCuffR;  // 0: bare legs
  // shoes
  V3 shoeR, toeR, heelR;
  double shoeForward, soleK;
};

const Look BOY_LOOK = {
    .pelvisR = {10.0, 7.5, 7.9},
    .waistR = {9.0, 8.5, 7.5},
    .chestR = {9.8, 9.0, 8.2},
    .waistUp = 3,
    .chestUp = 0.5,
    .bust = false,
    .yokeR0 = 5.2,
    .yokeR1 = 4.3,
    .neckR0 = 3.9,
    .neckR1 = 3.0,
    .collarR = {5.6, 2.0, 5.3},
    .headR = {11.2, 12.4, 11.7},
    .headAt = {0, 11.8, 1.6},
    .jawR = {8.3, 6.8, 8.6},
    .jawAt = {0, 5.6, 3.4},
    .ears = true,
    .nose = true,
    .capR = {12.0, 12.0, 12.7},
    .capAt = {0, 14.6, -0.6},
    .upperR0 = 3.6,
    .upperR1 = 3.1,
    .elbowR = 3.1,
    .foreR0 = 3.2,
    .wristR = 2.0,
    .deltoidR = {4.0, 4.9, 4.3},
    .cuffR = 3.2,
    .palmR = {2.1, 4.0, 3.6},
    .fingersR = {1.8, 3.5, 3.3},
    .thumbR0 = 1.5,
    .thumbR1 = 1.2,
    .thumbLen = 3.6,
    .thighR0 = 5.2,
    .thighR1 = 4.6,
    .kneeR = 4.2,
    .calfR = 4.2,
    .ankleR = 3.3,
    .trouserCuffR = 4.0,
    .shoeR = {5.3, 4.7, 10.0},
    .toeR = {5.3, 4.9, 3.8},
    .heelR = {4.6, 4.4, 4.2},
    .shoeForward = 3.6,
    .soleK = 0.6,
};

const Look GIRL_LOOK = {
    .pelvisR = {10.0, 8.5, 7.8},
    .waistR = {7.4, 8.0, 5.9},
    .chestR = {9.2, 9.5, 6.7},
    .waistUp = 4,
    .chestUp = 1,
    .bust = true,
    .yokeR0 = 4.0,
    .yokeR1 = 3.3,
    .neckR0 = 3.3,
    .neckR1 = 2.8,
    .collarR = {0, 0, 0},
    .headR = {9.9, 11.6, 10.8},
    .headAt = {0, 11.6, 1.3},
    .jawR = {7.2, 6.8, 7.5},
    .jawAt = {0, 5.6, 3.0},
    .ears = false,
    .nose = true,
    .capR = {11.2, 12.4, 12.0},
    .capAt = {0, 12.6, -0.9},
    .upperR0 = 3.6,
    .upperR1 = 3.0,
    .elbowR = 2.6,
    .foreR0 = 2.9,
    .wristR = 1.85,
    .deltoidR = {3.9, 5.0, 4.1},
    .cuffR = 0,
    .palmR = {1.5, 4.2, 2.9},
    .fingersR = {1.25, 3.8, 2.5},
    .thumbR0 = 1.15,
    .thumbR1 = 0.95,
    .thumbLen = 4.2,
    .thighR0 = 5.8,
    .thighR1 = 4.9,
    .kneeR = 3.7,
    .calfR = 4.0,
    .ankleR = 2.05,
    .trouserCuffR = 0,
    .shoeR = {3.2, 3.0, 8.8},
    .toeR = {3.0, 3.4, 2.4},
    .heelR = {2.9, 3.2, 2.9},
    .shoeForward = 4.6,
    .soleK = 0.8,
};

void torso(Sculptor& k, const Look& l) {
  const int g = k.group(4.0);
  k.ellipsoid(g, k.at(HIPS) + V3{0, -0.5, -0.2}, l.pelvisR, UP, HIPS, -1, SPINE, 0.3, 0.35);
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
    k.cone(g, k.at(clav) + V3{-sx * 1.6, -1.4, -0.4}, l.yokeR0, k.at(upper) + V3{-sx * 1.8, -3.2, 0}, l.yokeR1, clav,
           CHEST, -1, 0.6);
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
  k.ellipsoid(g, h + l.headAt, l.headR, UP, HEAD);
  k.ellipsoid(g, h + l.jawAt, l.jawR, UP, HEAD);
  if (l.nose) k.ellipsoid(g, h + V3{0, l.headAt.y - 2.6, l.headAt.z + l.headR.z - 0.3}, {1.3, 1.7, 1.5}, UP, HEAD);
  if (l.ears)
    for (double sx : {-1.0, 1.0}) k.ellipsoid(g, h + V3{sx * (l.headR.x - 0.3), 9.2, 0.6}, {1.9, 3.0, 2.3}, UP, HEAD);
  f.headCentre = h + l.capAt;
  k.ellipsoid(g, f.headCentre, l.capR, UP, HEAD).tag = TAG_HAIR;

  // Fringe over the forehead.
  const V3 fringeAt = h + V3{0, l.capAt.y + l.capR.y * 0.45, l.capAt.z + l.capR.z * 0.78};
  k.ellipsoid(g, fringeAt, {l.capR.x * 0.78, 3.0, 3.4}, normalized(V3{0, 1, 0.55}), FRINGE, HEAD, -1, 0.5).tag =
      TAG_FRINGE;
  // Side hair over the temples, and below it the sideburns or locks.
  for (int side = 0; side < 2; ++side) {
    const int first = side ? HAIR_RIGHT_1 : HAIR_LEFT_1;
    const double sx = side ? 1.0 : -1.0;
    const int tag = side ? TAG_SIDE_R : TAG_SIDE_L;
    const V3 a = k.at(first), b = k.at(first + 1), tip = chainTip(k.s, first + 1);
    if (boy) {
      k.ellipsoid(g, a + V3{-sx * 0.6, -0.6, -0.8}, {2.3, 4.0, 4.6}, normalized(b - a), first, HEAD, first + 1, 0.5,
                  0.3)
          .tag = tag;
      k.ellipsoid(g, lerp(b, tip, 0.3) + V3{-sx * 0.7, 0, 0}, {1.3, 2.2, 1.7}, normalized(tip - b), first + 1, first,
                  -1, 0.5)
          .tag = tag;
    } else {
      k.ellipsoid(g, lerp(a, b, 0.5) + V3{sx * 0.2, 0, -0.6}, {2.0, length(b - a) * 0.65, 3.6}, normalized(b - a),
                  first, HEAD, first + 1, 0.4, 0.3)
          .tag = tag;
      k.ellipsoid(g, lerp(b, tip, 0.45), {1.6, length(tip - b) * 0.62, 3.0}, normalized(tip - b), first + 1, first, -1,
                  0.4)
          .tag = tag;
    }
  }
  if (boy) {
    // Tousled: tufts over the crown and the back, each leaning with the
    // hair's fall and riding on the bone nearest to it.
    for (int i = 0; i < 16; ++i) {
      const double az = rng.range(-M_PI, M_PI);
      const double el = rng.range(0.15, 1.45);
      const V3 dir{std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
      if (dir.z > 0.45 && el < 0.9) continue;  // keep the face clear
      const V3 surface = f.headCentre + V3{dir.x * l.capR.x, dir.y * l.capR.y, dir.z * l.capR.z};
      int bone = HAIR_BACK_1;
      double best = 1e9;
      for (int b : {HAIR_BACK_1, HAIR_BACK_2, HAIR_BACK_3, HAIR_BACK_4, FRINGE, HAIR_LEFT_1, HAIR_RIGHT_1}) {
        const double d = length(k.at(b) - surface);
        if (d < best) best = d, bone = b;
      }
      k.ellipsoid(g, surface - dir * 1.0, {rng.range(2.6, 3.6), 2.1, rng.range(2.8, 4.0)}, dir, bone, HEAD, -1, 0.6)
          .tag = TAG_HAIR;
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
      k.ellipsoid(gl, lerp(a, e, last ? 0.2 : 0.5) + V3{0, 0, 1.4}, {8.5 - 1.4 * i, len * (last ? 0.45 : 0.75), 2.6},
                  normalized(e - a), b, prev, last ? HEAD : next, 0.4, last ? 1.0 : 0.3)
          .tag = TAG_HAIR;
    } else {
      const double width[4] = {10.8, 9.4, 8.0, 6.6}, thick[4] = {5.4, 4.6, 3.8, 2.8};
      k.ellipsoid(gl, lerp(a, e, 0.5), {width[i], len * 0.68, thick[i]}, normalized(e - a), b, prev, next, 0.35, 0.35)
          .tag = TAG_LONG_HAIR;
    }
  }
}

void arm(Sculptor& k, const Look& l, bool left) {
  const double sx = left ? -1.0 : 1.0;
  const int clav = left ? CLAVICLE_L : CLAVICLE_R, upper = left ? UPPER_ARM_L : UPPER_ARM_R;
  const int fore = left ? FORE_ARM_L : FORE_ARM_R, hand = left ? HAND_L : HAND_R;
  const int fingers = left ? FINGERS_L : FINGERS_R, thumb = left ? THUMB_L : THUMB_R;
  const V3 upDown = normalized(k.at(fore) - k.at(upper));
  const V3 down = normalized(k.at(hand) - k.at(fore));
  const V3 fwd = normalized(cross(V3{sx, 0, 0}, down) * -sx);
  // Towards the body, square to the hanging forearm.
  const V3 in = normalized(cross(down, fwd) * sx);
  const double foreLen = length(k.at(hand) - k.at(fore));
  const int g = k.group(2.0);
  // Shoulder cap, upper arm, elbow, forearm swelling below the elbow and
  // narrowing to the wrist.
  k.ellipsoid(g, k.at(upper) + V3{sx * 0.3, -2.6, 0}, l.deltoidR, upDown, upper, clav, -1, 0.3);
  // The elbow's blend reaches well up the upper arm so that a bent elbow
  // folds over a span instead of pinching at one ring.
  k.cone(g, k.at(upper), l.upperR0, k.at(fore), l.upperR1, upper, clav, fore, 0.2, 0.3);
  k.ellipsoid(g, k.at(fore) - fwd * 0.5, {l.elbowR, l.elbowR * 1.2, l.elbowR}, down, fore, upper, -1, 0.5);
  k.cone(g, k.at(fore) + down * (foreLen * 0.28), l.foreR0, k.at(hand) - down * 0.6, l.wristR, fore, upper, hand, 0.08,
         0.1);
  k.cone(g, k.at(fore), l.elbowR * 0.95, k.at(fore) + down * (foreLen * 0.28), l.foreR0, fore, upper, -1, 0.3);
  if (l.cuffR > 0)
    k.cone(g, k.at(hand) - down * 3.2, l.cuffR * 0.9, k.at(hand) - down * 1.1, l.cuffR, fore, -1, hand, 0.3, 0.15);
  // A mitten: palm and fingers in one broad pad, the thumb standing off it
  // forward so that the notch shows against the sky.
  const int gh = k.group(1.0);
  const double handLen = length(k.at(fingers) - k.at(hand));
  k.ellipsoid(gh, k.at(hand) + down * (handLen * 0.5) - in * 0.1, l.palmR, down, hand, fore, -1, 0.3);
  k.ellipsoid(gh, k.at(fingers) + down * (l.fingersR.y * 0.7) + in * 0.3, l.fingersR, normalized(down + in * 0.15),
              fingers, hand, -1, 0.35);
  const V3 base = k.at(thumb) - down * 0.6 + in * 0.2;
  k.cone(gh, base, l.thumbR0, base + normalized(down * 0.7 + fwd * 0.62 + in * 0.25) * l.thumbLen, l.thumbR1, thumb,
         hand, -1, 0.35);
}

void leg(Sculptor& k, const Look& l, bool left) {
  const int thigh = left ? THIGH_L : THIGH_R, shin = left ? SHIN_L : SHIN_R;
  const int foot = left ? FOOT_L : FOOT_R, toe = left ? TOE_L : TOE_R;
  const int g = k.group(3.0);
  const V3 hip = k.at(thigh), knee = k.at(shin), ankle = k.at(foot);
  // Thigh tapering to the knee, a knee cap, a calf, a slim ankle.
  // The top of the thigh leans in under the pelvis, clear of the hanging hand.
  const double sx = left ? -1.0 : 1.0;
  k.cone(g, hip + V3{-sx * 1.2, 2, 0}, l.thighR0, lerp(hip, knee, 0.55), l.thighR1, thigh, HIPS, -1, 0.25);
  // Knee blends long on both sides: a deep bend (landing, running) folds
  // the back of the knee over a span instead of crushing one ring.
  k.cone(g, lerp(hip, knee, 0.55), l.thighR1, knee, l.kneeR, thigh, -1, shin, 0.3, 0.35);
  k.ellipsoid(g, knee + V3{0, 0.3, 0.7}, {l.kneeR * 0.95, l.kneeR * 1.15, l.kneeR}, UP, shin, thigh, -1, 0.5);
  k.cone(g, knee, l.kneeR, ankle + V3{0, 2.5, 0}, l.ankleR, shin, thigh, foot, 0.22, 0.1);
  if (l.calfR > 0) {
    const V3 c = lerp(knee, ankle, 0.3) + V3{0, 0, -0.9};
    k.ellipsoid(g, c, {l.calfR * 0.92, length(ankle - knee) * 0.27, l.calfR}, UP, shin);
  }
  if (l.trouserCuffR > 0)
    k.cone(g, ankle + V3{0, 6.0, -0.2}, l.ankleR * 1.02, ankle + V3{0, 1.2, -0.3}, l.trouserCuffR, shin, -1, foot, 0.3,
           0.3);
  const double ground = -k.s.hipHeight;
  const int gs = k.floorGroup(1.6, ground, l.soleK);
  k.ellipsoid(gs, ankle + V3{0, -(ankle.y - ground) * 0.5, l.shoeForward}, l.shoeR, UP, foot, -1, shin, 0.3, 0.35);
  k.ellipsoid(gs, k.at(toe) + V3{0, 0.5, 0.6}, l.toeR, {0, 0, 1}, toe, foot, -1, 0.45);
  k.ellipsoid(gs, ankle + V3{0, -(ankle.y - ground) * 0.45, -1.8}, l.heelR, UP, foot, -1, shin, 0.3, 0.4);
  k.cone(gs, ankle + V3{0, 1.2, -0.5}, l.ankleR * 0.98, ankle + V3{0, -1.6, 0.2}, l.ankleR * 1.1, foot, shin, -1, 0.5);
}

Bell clothBell(const RawSkeleton& s) {
  Bell b;
  if (s.character == Character::BOY) {
    // Jacket skirt: short in front, flaring a little at the hem, the tails
    // hanging lower at the back only.
    b.top = 9;
    b.bottomFront = -8.5;
    b.bottomBack = -20;
    b.tailPower = 2.6;
    b.topRx = 9.9;
    b.topRz = 7.6;
    b.hemRx = 14.2;
    b.hemRz = 11.0;
    b.topZ = 0.4;
    b.hemZ = -0.9;
    b.flare = 1.35;
    b.edgeK = 1.1;
  } else {
    // Skirt: snug at the waist, over the hips, then an A-line flare.
    b.top = 15;
    b.bottomFront = -38;
    b.bottomBack = -39.5;
    b.topRx = 7.9;
    b.topRz = 6.4;
    // Room for a running stride inside the hem.
    b.hemRx = 18.5;
    b.hemRz = 17.0;
    b.topZ = 0.2;
    b.hemZ = 0.6;
    b.flare = 0.65;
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
  f.cloth.isBell = true;
  f.cloth.bell = clothBell(s);
  return f;
}
