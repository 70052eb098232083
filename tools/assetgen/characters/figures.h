#pragma once
// The boy and the girl as implicit shapes on their skeletons.
#include "characters/shape.h"
#include "skeleton/skeleton.h"

// What a primitive is part of; the cards on the hair take their skinning
// from the primitives they grow from.
enum PrimitiveTag { TAG_BODY = 0, TAG_HAIR, TAG_FRINGE, TAG_SIDE_L, TAG_SIDE_R, TAG_LONG_HAIR };

struct Figure {
  Shape body;   // one closed surface: body, head, hair
  Shape cloth;  // the jacket hem or the skirt, on bone 34's chains
  // A shell over each of the body's hands that fills the fingers' curl and
  // the web of the thumb, so that the outline reads as a relaxed hand: a
  // surface of its own, whose shape leaves the body's mesh as it is.
  Shape hands[2];
  V3 headCentre;         // centre of the hair cap, for placing cards
  double headScale = 1;  // of the head as modelled, for sizing the cards on it
};

Figure makeFigure(const RawSkeleton& s);

// End of a chain's last bone, continuing its direction by its length.
V3 chainTip(const RawSkeleton& s, int last);
