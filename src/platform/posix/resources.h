#pragma once
// Resources on hosts without module resources: the tables the asset
// generator compiled in, searched by type and id.
#include <cstddef>
#include <cstdint>

// Looks in the picture table ("Bitmap") and the character texture table
// ("Texture"); types compare without regard to case, as module resource
// types do.
bool findEmbeddedResource(const char* type, int32_t id, const unsigned char** data, size_t* length);

// Installs the embedded resources, the BMP-reader bitmap loader and the C
// library's clock as the platform's services.
void installPosixPlatformServices();
