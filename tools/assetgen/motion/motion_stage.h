#pragma once
// The motion stage's pieces, for the generator and its tests.
#include <memory>
#include <vector>

#include "motion/clip_encoder.h"
#include "motion/clips.h"
#include "motion/skeleton.h"

struct CharacterMotion {
  Rig rig;
  std::vector<BoneRecord> boneTable;
  std::vector<RawClip> raw;                           // in clipSpecs order
  std::vector<std::unique_ptr<EncodedClip>> encoded;  // same order
};

// Authors, validates and encodes every clip of one character.
bool generateCharacterMotion(Character c, CharacterMotion* out, ValidationMessage* why);

// Root travel as the clip table wants it: the axis of travel within 10 %,
// the other axes within 0.05 engine units.
bool travelWithinTolerance(const ClipSpec& spec, const double travel[3]);

int specIndex(Character c, ClipRole role);
