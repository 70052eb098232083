#pragma once
// The OpenGL driver's shared libraries, as a leak checker sees them.

// Keeps every GL driver library now loaded (Mesa's DRI drivers and
// gallium, NVIDIA's GL core) mapped until the process ends, even after
// the context and display that loaded it are gone. Unloaded, the driver's
// own globals are no longer scanned, the blocks they held look leaked, and
// their stacks name no library that a suppression could match. Call it
// once a context is current; it costs nothing later, as a host ends with
// its process.
void keepGlDriverLoaded();
