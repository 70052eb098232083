#pragma once
// Building the scene's textures from the pictures compiled into the program:
// four backgrounds and the overlay picture from bitmap resources, and the
// character texture from an indexed "Texture" resource.
#include <cstdint>

#include "scenery/indexed_texture.h"

constexpr int SCENERY_TEXTURE_COUNT = 5;

// Per selchara, the bitmap resource of each scenery texture: the four
// backgrounds, then the overlay picture.
extern const int32_t sceneryBitmapIds[3][SCENERY_TEXTURE_COUNT];

// The side of the square texture made from a picture whose smaller side is
// m: 2^floor(ln m / ln 2 + 0.01). 0 for m below 1.
int bitmapTextureSize(int m);

// Builds a mipmapped RGB texture of bitmap resource id into *name. False
// when the bitmap cannot be loaded; *name is then left as it was.
bool loadBitmapTexture(int32_t id, uint32_t* name);

// Builds the texture of the current selchara's character into *name. Boy
// and girl only; a missing or rejected resource leaves *name alone and
// writes "texture resource load error".
void loadCharacterTexture(uint32_t* name);
