#pragma once
// The character drawn the plain way, one glBegin/glEnd pair per strip with
// a colour call per vertex: the reference the saver's vertex arrays must
// match pixel for pixel, and the drawer of hosts whose GL joins strips of
// its own (the web page's emulation) rather than taking client arrays.
#include "character/catalogue.h"
#include "motion/math.h"

void drawCharacterMeshImmediate(const Vec4* vertices, const CharacterEntry& entry, float grey, unsigned texture);
