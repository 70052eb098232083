#include "character/catalogue.h"

#include <utility>

#include "character_data.h"
#include "motion_data.h"

namespace {

// The generator fills CharacterClips in role order, so the field list must
// follow the record's own order.
constexpr MotionClip PROBES[ROLE_COUNT] = {};
template <size_t... R>
constexpr bool fieldsInRoleOrder(std::index_sequence<R...>) {
  constexpr CharacterClips clips = {&PROBES[R]...};
  return ((clips.*CLIP_ROLE_FIELDS[R].field == &PROBES[R]) && ...);
}
static_assert(fieldsInRoleOrder(std::make_index_sequence<ROLE_COUNT>()));

}  // namespace

const CharacterEntry characterCatalogue[CHARACTER_COUNT] = {
    {0, nullptr, 0, nullptr, nullptr, 0, 0.0f, nullptr, nullptr, 0},
    {boyVertexCount, boySkinTable, boyBoneCount, boyUvs, boyStripLists, boyStripListCount, 0.5f, boyBoneTable,
     &boyClips, TEXTURE_RESOURCE_BOY},
    {girlVertexCount, girlSkinTable, girlBoneCount, girlUvs, girlStripLists, girlStripListCount, 0.5f, girlBoneTable,
     &girlClips, TEXTURE_RESOURCE_GIRL},
};
