// orvae-headless COMMAND [options]: renders offscreen, no display needed.
#include <cstdio>
#include <cstring>

#include "platform/headless/command.h"

// Picks the command named by the first argument from the registered table and returns its exit
// status. The usage text is built from the same table, so a new command appears in both at once.
// Requested help goes to stdout with status 0, a missing or unknown command to stderr with 2.
static void usage(FILE* to) {
  int count = 0;
  const HeadlessCommand* commands = headlessCommands(&count);
  std::fprintf(to, "usage: orvae-headless COMMAND [options]\n\ncommands:\n");
  for (int i = 0; i < count; ++i) std::fprintf(to, "  %-18s %s\n", commands[i].name, commands[i].summary);
  std::fprintf(to, "\n'orvae-headless COMMAND --help' describes a command's options.\n");
}

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  int count = 0;
  const HeadlessCommand* commands = headlessCommands(&count);
  for (int i = 0; i < count; ++i)
    if (!std::strcmp(argv[1], commands[i].name)) return commands[i].run(argc - 1, argv + 1);
  std::fprintf(stderr, "orvae-headless: unknown command '%s'\n\n", argv[1]);
  usage(stderr);
  return 2;
}
