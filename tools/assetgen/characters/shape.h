#pragma once
// Implicit character shapes: rounded cones and ellipsoids joined by smooth
// unions, and a flared bell for skirts and jacket hems. Everything is in
// data axes and data units, bind pose, relative to the hips.
#include <vector>

#include "common/mathd.h"

// One bone's share in a point.
struct BoneShare {
  int bone = -1;
  double weight = 0;
};

struct Primitive {
  enum Kind { CONE, ELLIPSOID };
  Kind kind = CONE;
  // Cone: the convex hull of the spheres (a, ra) and (b, rb).
  V3 a, b;
  double ra = 0, rb = 0;
  // Ellipsoid: centre, radii along its own axes, frame turning those axes
  // into data axes. Its own y axis runs from the start to the end.
  V3 centre, radii;
  QD frame;
  // Skinning: the primitive's bone, blended towards startBone over the first
  // startBlend of its axis and towards endBone over the last endBlend.
  int bone = -1, startBone = -1, endBone = -1;
  double startBlend = 0.3, endBlend = 0.3;
  int group = 0;
  // Primitives of one group that share a chain number (0 to 3) join by a plain
  // union before the group's smooth one: a limb's pieces meet at a joint
  // without the swelling that a smooth union adds where two surfaces touch.
  int chain = -1;
  int tag = 0;  // what the primitive is part of, for skinning the cards on it
};

// Primitives of a group melt together with radius k; an optional floor
// flattens the group from below (shoe soles).
struct ShapeGroup {
  double k = 2;
  bool hasFloor = false;
  double floorY = 0, floorK = 1;
};

// A solid of revolution with an elliptic section that widens from the top
// ring to the hem; the hem may hang lower at the back than at the front.
struct Bell {
  double top = 0;  // y of the top ring
  double bottomFront = -10, bottomBack = -10;
  double topRx = 8, topRz = 6;    // section radii at the top
  double hemRx = 12, hemRz = 10;  // section radii at the hem
  double topZ = 0, hemZ = 0;      // section centre z at the top and the hem
  double flare = 1.0;             // radius profile exponent (< 1 flares early)
  double tailPower = 1.0;         // > 1 keeps the drop to the back hem to the back: tails
  double sideRise = 0;            // how much higher the hem runs at the sides: a shirt's curved tails
  double edgeK = 1.5;             // roundness of the hem and the top
  // Thickness of the cloth when the bell is hollow: under the hem its inside
  // shows, and no cap closing the hem runs through the legs. 0: a solid
  // bell, closed at the hem.
  double shell = 0;
  // Skinning: cloth root for the top part, then the chains by height.
  int root = -1;
  int front[4] = {-1, -1, -1, -1}, back[4] = {-1, -1, -1, -1};
  double levels[5] = {0, 0, 0, 0, 0};  // fraction of the height where each front/back bone starts; [4] unused
};

struct Shape {
  std::vector<Primitive> primitives;
  std::vector<ShapeGroup> groups;
  double joinK = 1.0;  // between groups
  bool isBell = false;
  Bell bell;
  std::vector<std::vector<int>> members;  // per group, filled by prepare()
  std::vector<V3> boxLo, boxHi;           // per group, filled by prepare()

  // Call once the primitives and groups are final: sorts out which
  // primitives each group holds, for eval.
  void prepare();
  double eval(V3 p) const;
  V3 gradient(V3 p) const;
  // A box holding the whole surface with a margin.
  void bounds(V3& lo, V3& hi) const;
  // Moves p onto the zero surface along the gradient.
  V3 project(V3 p) const;
};

double smoothMin(double a, double b, double k);
double smoothMax(double a, double b, double k);

double primitiveDistance(const Primitive& p, V3 x);
// The primitive's bone shares at x (up to three).
int primitiveShares(const Primitive& p, V3 x, BoneShare out[3]);
double bellDistance(const Bell& b, V3 x);
// Height of the hem in the direction whose cosine from straight ahead is
// cosFront.
double bellBottom(const Bell& b, double cosFront);
// Bell shares at x: the cloth root near the top, the front and back chains
// by height and by side.
int bellShares(const Bell& b, V3 x, BoneShare out[6]);

// Raw bone weights at x from the primitives whose index passes filter
// (null: all), accumulated per bone: primitives close to the nearest one
// share the point, within band data units.
void shapeShares(const Shape& s, V3 x, double band, std::vector<double>& perBone,
                 const std::vector<bool>* filter = nullptr);
