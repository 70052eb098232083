// orvae-preview COMMAND [options]: sheets, filmstrips and reports for judging
// the generated characters, motion and pictures; offscreen, no display needed.
#include "platform/headless/command.h"

int main(int argc, char** argv) { return runRegisteredCommand("orvae-preview", argc, argv); }
