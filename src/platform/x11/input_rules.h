#pragma once
// When user input ends a run. A full-screen saver closes when the pointer
// moves too far from where it was at the start (pointerMovedTooFar), as
// the Windows saver does.
#include "shell/pointer_rule.h"

// In a window of its own, Escape or q closes the saver (keysyms).
bool keyClosesWindow(unsigned long keysym);
