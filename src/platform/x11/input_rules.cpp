#include "platform/x11/input_rules.h"

#include <X11/keysym.h>

bool keyClosesWindow(unsigned long keysym) { return keysym == XK_Escape || keysym == XK_q || keysym == XK_Q; }
