#include "character/catalogue.h"

#include "character_data.h"
#include "motion_data.h"

const CharacterEntry characterCatalogue[CHARACTER_COUNT] = {
    {0, nullptr, 0, nullptr, nullptr, 0, 0.0f, nullptr, nullptr, 0},
    {boyVertexCount, boySkinTable, boyBoneCount, boyUvs, boyStripLists, boyStripListCount, 0.5f, boyBoneTable,
     &boyClips, TEXTURE_RESOURCE_BOY},
    {girlVertexCount, girlSkinTable, girlBoneCount, girlUvs, girlStripLists, girlStripListCount, 0.5f, girlBoneTable,
     &girlClips, TEXTURE_RESOURCE_GIRL},
};
