#pragma once
// Building the scene's textures from the pictures compiled into the program:
// four backgrounds and the overlay picture from bitmap resources, and the
// character texture from an indexed "Texture" resource.
#include <cstdint>

#include "base/mipmaps.h"
#include "scenery/indexed_texture.h"

constexpr int SCENERY_TEXTURE_COUNT = 5;

// Per character type, the bitmap resource of each scenery texture: the four
// backgrounds, then the overlay picture.
extern const int32_t sceneryBitmapIds[3][SCENERY_TEXTURE_COUNT];

// The side of the square texture made from a picture whose smaller side is
// m: 2^floor(ln m / ln 2 + 0.01). 0 for m below 1.
int bitmapTextureSize(int m);

// Builds a mipmapped RGB texture of bitmap resource id into *name. False
// when the bitmap cannot be loaded; *name is then left as it was.
bool loadBitmapTexture(int32_t id, uint32_t* name);

// A scenery picture made ready for its texture without GL: loaded at the
// texture's size, with its mipmap levels.
struct PreparedPicture {
  bool loaded = false;  // false: loadBitmapTexture fails for this id
  MipmapChain mipmaps;
};

// Loads picture id at its texture's size, all that loadBitmapTexture does
// before it needs GL; with allLevels also builds its mipmap levels (which
// the saver leaves to the GL utility library).
void preparePicture(PreparedPicture* out, int32_t id, bool allLevels);

// Builds the texture bound to GL_TEXTURE_2D from a chain's levels exactly as
// Mesa's gluBuild2DMipmaps builds it from level 0, which it is given instead
// when the chain is not one that GL takes as it is. For measuring and for
// checking our levels against the library's; the saver's own textures are
// built by the library itself.
// components and format are GL enumerants (GL_RGB, GL_RGBA).
void uploadMipmaps(const MipmapChain& chain, int components, unsigned format);

// Builds the texture of the character in force into *name. Boy
// and girl only; a missing or rejected resource leaves *name alone and
// writes "texture resource load error".
void loadCharacterTexture(uint32_t* name);
