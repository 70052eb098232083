#pragma once
// The saver scene, host-neutral: start-up, one frame per tick, teardown.
// A host makes its GL context current, calls sceneCreate once, sceneTick
// on every 20 ms tick (then swaps buffers), sceneReshape whenever its window
// changes size, and sceneDestroy at the end.
#include <cstdint>

// 15 degrees, half the vertical field of view.
constexpr double HALF_FIELD_OF_VIEW = 0.2617994;

// Distance from which the 30-degree projection shows the plane z = 0 at one
// unit per pixel: (windowHeight * 0.5) / tan(halfFieldOfView).
double pixelViewDistance();

// Builds the scene for a width x height window: seed, view, character,
// camera, GL state, the five scenery textures and the character texture.
// The seed is the platform clock's seconds (0 without a clock) unless one
// is forced.
void initScene(int width, int height);
// Viewport, projection, modelview and material.
void setupView(int width, int height);
// One whole frame into the back buffer: background, camera, character,
// overlay, flush.
void drawFrame();
// The modelview for the background and the overlay: one unit per pixel on
// z = 0, origin at the window centre, y upward.
void setPixelView();
// Draws one flat layer (the background, the overlay) in the pixel view:
// depth testing off and 2D texturing on while it draws, then back.
void drawInPixelView(void (*draw)());
// Frees the character buffers.
void releaseScene();

// What the saver window does on creation, on each tick, on a change of size
// and on destruction. A host that can offer framebuffer objects calls
// useCanvas (shell/canvas.h) before sceneCreate; sceneDestroy, with the
// context still current, lets go of the canvas.
void sceneCreate(int width, int height);
void sceneTick();
// The window is now width x height: viewport, projection and pixel view
// follow it from the next frame. Nothing else changes: the character, the
// camera, the random draws and the textures go on as they were.
void sceneReshape(int width, int height);
void sceneDestroy();

// Seeds scene start-up with this value instead of the platform clock, so
// that a run can be repeated picture for picture. Stays until cleared.
void forceSceneSeed(uint32_t seed);
void clearSceneSeed();

// Puts every record that persists across scene start-ups (slideshow,
// overlay, the motion player, the camera's goal) back to its program-start value, so that one
// process can start several identical runs.
void resetSceneRecords();

// The character type the character buffers and texture were built for.
int32_t builtCharacter();
