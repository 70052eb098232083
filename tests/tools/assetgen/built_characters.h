#pragma once
// What several generator tests share: the generator's characters, built once
// per character and process, and the clips' frames evaluated as the runtime
// evaluates them.
#include <vector>

#include "characters/character_model.h"
#include "motion/pose.h"

// The generator's character, built on first use: the generator takes a
// second or two, so a test of one character builds only that one.
inline const RawCharacter& builtCharacter(Character who) {
  if (who == Character::BOY) {
    static const RawCharacter boy = buildCharacter(Character::BOY);
    return boy;
  }
  static const RawCharacter girl = buildCharacter(Character::GIRL);
  return girl;
}

// A rigid move as the runtime's bone matrix makes it: row vectors, rotation
// in the first three rows, translation in the fourth.
struct Rigid {
  double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  V3 t;
  V3 apply(V3 p) const {
    return {p.x * r[0][0] + p.y * r[1][0] + p.z * r[2][0] + t.x, p.x * r[0][1] + p.y * r[1][1] + p.z * r[2][1] + t.y,
            p.x * r[0][2] + p.y * r[1][2] + p.z * r[2][2] + t.z};
  }
  V3 undo(V3 p) const {
    const V3 d = p - t;
    return {d.x * r[0][0] + d.y * r[0][1] + d.z * r[0][2], d.x * r[1][0] + d.y * r[1][1] + d.z * r[1][2],
            d.x * r[2][0] + d.y * r[2][1] + d.z * r[2][2]};
  }
};

inline Rigid rigidOf(const Mat4& m) {
  Rigid f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) f.r[i][j] = m.m[i][j];
  f.t = {m.m[3][0], m.m[3][1], m.m[3][2]};
  return f;
}

// Every vertex of the generator's character as the runtime skins it in one
// frame of a clip: sampled, evaluated through the bone table, each
// influence's bone-space offset carried through its bone's matrix.
struct ClipSkinner {
  const RawCharacter& c;
  std::vector<BoneRecord> table;
  std::vector<std::vector<Vec4>> offsets;  // per vertex, per influence, engine units
  std::vector<Mat4> matrices;

  explicit ClipSkinner(const RawCharacter& character)
      : c(character), table(buildBoneTable(character.skeleton)), matrices(MAX_BONES) {
    offsets.resize(c.positions.size());
    for (size_t v = 0; v < c.positions.size(); ++v)
      for (const RawInfluence& in : c.skin.vertices[v]) {
        const RawBone& b = c.skeleton.bones[in.bone];
        const V3 o = rotate(conj(b.bindFrame), c.positions[v] - b.joint) * 0.01;
        offsets[v].push_back({static_cast<float>(o.x), static_cast<float>(o.y), static_cast<float>(o.z), 1});
      }
  }

  // The bone matrices of one frame, into `matrices`.
  void evaluate(const MotionClip& clip, int frame) {
    PoseEntry p[MAX_BONES];
    sampleFrame(p, clip, frame, BONE_COUNT, table.data());
    Vec4 position{0, 0, 0, 1};
    clipRootTranslation(position, clip, frame);
    resetMatrixStack();
    resetQuaternionStack();
    evaluateSkeleton(matrices.data(), table.data(), p, position);
  }

  // The skinned vertices of one frame, in data units.
  std::vector<V3> pose(const MotionClip& clip, int frame) {
    evaluate(clip, frame);
    std::vector<V3> out(c.positions.size());
    for (size_t v = 0; v < out.size(); ++v)
      for (size_t i = 0; i < offsets[v].size(); ++i) {
        Vec4 t;
        mat4TransformPoint(t, matrices[c.skin.vertices[v][i].bone], offsets[v][i]);
        out[v] += V3{t.x, t.y, t.z} * c.skin.vertices[v][i].weight * 100.0;
      }
    return out;
  }
};
