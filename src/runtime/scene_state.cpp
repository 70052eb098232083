/*
 * Defines the process's single SceneState, zero until something writes it.
 */
#include "runtime/scene_state.h"

SceneState sceneState;
