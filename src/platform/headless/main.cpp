// orvae-headless COMMAND [options]: the saver offscreen, no display needed.
#include "platform/headless/command.h"

int main(int argc, char** argv) { return runRegisteredCommand("orvae-headless", argc, argv); }
