#include "motion/skeleton.h"

#include <cassert>
#include <cmath>

#include "base/trace.h"

namespace {

struct MatrixStack {
  Mat4 entries[STACK_DEPTH];
  int depth;
};

struct QuaternionStack {
  Quat entries[STACK_DEPTH];
  int depth;  // -1: not initialised
};

// Zero-filled at start: only rotation parts and row 3 are ever written, so
// the fourth element of rows 0-2 stays 0.
MatrixStack matrixStack = {};
QuaternionStack quaternionStack = {{}, -1};

}  // namespace

int countBones(const BoneRecord* table) {
  int n = 0;
  while (table[n].id != -1) ++n;
  return n;
}

void resetMatrixStack() {
  matrixStack.depth = 0;
  mat4Identity(matrixStack.entries[0]);
}

void pushMatrix() {
  ++matrixStack.depth;
  // Unchecked by design: bone tables are at most 63 levels deep.
  assert(matrixStack.depth < STACK_DEPTH);
}

void popMatrix() {
  --matrixStack.depth;
  assert(matrixStack.depth >= 0);
}

void resetQuaternionStack() {
  quaternionStack.depth = 0;
  quatIdentity(quaternionStack.entries[0]);
}

void pushQuaternion() {
  if (quaternionStack.depth < 0) {
    trace("Quaternion stack not initialized.\n");
    resetQuaternionStack();
  }
  ++quaternionStack.depth;
  if (quaternionStack.depth >= STACK_DEPTH) {
    trace("Quaternion stack overflow!!\n");
    quaternionStack.depth = STACK_DEPTH - 1;
  }
}

void popQuaternion() {
  --quaternionStack.depth;
  if (quaternionStack.depth < 0) {
    trace("Quaternion stack underflow!!\n");
    quaternionStack.depth = 0;
  }
}

int quaternionStackDepth() { return quaternionStack.depth; }

void clearQuaternionStack() { quaternionStack.depth = -1; }

namespace {

// Visits bone b and each bone of its sibling chain; recurses into children
// with this bone's entries on both stacks.
void visitBones(Mat4* out, const BoneRecord* table, const PoseEntry* pose, const Vec4& position, int b) {
  while (b != -1) {
    const BoneRecord& bone = table[b];
    pushMatrix();
    pushQuaternion();
    Mat4& top = matrixStack.entries[matrixStack.depth];
    if (bone.parent == -1) {
      // Top-level bones sit at the character origin; their offset is unused.
      top.m[3][0] = 0.0f;
      top.m[3][1] = 0.0f;
      top.m[3][2] = 0.0f;
      top.m[3][3] = 1.0f;
    } else {
      Vec4 v;
      vec3Scale(v, bone.offset, 0.01f);
      Vec4 t;
      mat4TransformPoint(t, matrixStack.entries[matrixStack.depth - 1], v);
      top.m[3][0] = t.x;
      top.m[3][1] = t.y;
      top.m[3][2] = t.z;
      top.m[3][3] = t.w;
    }
    Quat& q = quaternionStack.entries[quaternionStack.depth];
    quatMul(q, quaternionStack.entries[quaternionStack.depth - 1], pose[b].rotation);
    quatToMat3(top, q);
    // The stack keeps character space; only the output gets the position.
    Mat4& world = out[b];
    mat4Copy(world, top);
    world.m[3][0] += position.x;
    world.m[3][1] += position.y;
    world.m[3][2] += position.z;
    if (bone.firstChild != -1) visitBones(out, table, pose, position, bone.firstChild);
    popMatrix();
    popQuaternion();
    b = bone.nextSibling;
  }
}

}  // namespace

void evaluateSkeleton(Mat4* out, const BoneRecord* table, const PoseEntry* pose, const Vec4& position) {
  // An empty table has nothing to visit; its terminating record's zero links
  // would otherwise lead back to itself without end.
  if (table[0].id == -1) return;
  assert(matrixStack.depth >= 0 && matrixStack.depth < STACK_DEPTH);
  mat4Identity(matrixStack.entries[matrixStack.depth]);
  visitBones(out, table, pose, position, 0);
}

namespace {

struct TreeCheck {
  const BoneRecord* table;
  int count;
  bool reached[MAX_BONES];
  ValidationMessage* why;
};

// Walks the sibling chain from b (children of parent, or the top level when
// parent is -1) and everything below it.
bool checkChain(TreeCheck& c, int b, int parent, int level) {
  if (level > STACK_DEPTH - 1) return fail(c.why, "bone %d: tree is deeper than %d levels", b, STACK_DEPTH - 1);
  while (b != -1) {
    if (c.reached[b]) return fail(c.why, "bone %d: reached more than once from bone 0", b);
    c.reached[b] = true;
    const BoneRecord& bone = c.table[b];
    if (bone.parent != parent) {
      if (parent == -1)
        return fail(c.why, "bone %d: top-level bone (sibling chain of bone 0) has parent %d", b, bone.parent);
      return fail(c.why, "bone %d: parent is %d but the bone is a child of %d", b, bone.parent, parent);
    }
    if (bone.firstChild != -1 && !checkChain(c, bone.firstChild, b, level + 1)) return false;
    b = bone.nextSibling;
  }
  return true;
}

}  // namespace

bool validateBoneTable(const BoneRecord* table, ValidationMessage* why) {
  if (!table) return fail(why, "bone table is missing");
  // Count, looking no further than one record past the largest table allowed.
  int n = 0;
  while (n <= MAX_BONES && table[n].id != -1) ++n;
  if (n > MAX_BONES) return fail(why, "more than %d bones (no terminating record with id -1)", MAX_BONES);
  if (n == 0) return fail(why, "bone table has no bones");
  for (int b = 0; b < n; ++b) {
    const BoneRecord& bone = table[b];
    const int links[3] = {bone.firstChild, bone.nextSibling, bone.parent};
    const char* names[3] = {"firstChild", "nextSibling", "parent"};
    for (int k = 0; k < 3; ++k)
      if (links[k] < -1 || links[k] >= n)
        return fail(why, "bone %d: %s %d is outside -1..%d", b, names[k], links[k], n - 1);
    if (bone.firstChild == b || bone.nextSibling == b || bone.parent == b)
      return fail(why, "bone %d: links to itself", b);
    if (!std::isfinite(bone.offset.x) || !std::isfinite(bone.offset.y) || !std::isfinite(bone.offset.z))
      return fail(why, "bone %d: offset is not finite", b);
    // The offset is transformed as a point; any other w scales the parent's
    // translation into the child's.
    if (bone.offset.w != 1.0f) return fail(why, "bone %d: offset w is %g, not 1", b, bone.offset.w);
  }
  if (table[0].parent != -1) return fail(why, "bone 0: must be a top-level bone but has parent %d", table[0].parent);
  TreeCheck c = {table, n, {}, why};
  if (!checkChain(c, 0, -1, 1)) return false;
  for (int b = 0; b < n; ++b)
    if (!c.reached[b]) return fail(why, "bone %d: not reached from bone 0", b);
  return true;
}
