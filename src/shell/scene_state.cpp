/*
 * Defines the single sceneState object that the including code shares.
 */
#include "shell/scene_state.h"

SceneState sceneState;
