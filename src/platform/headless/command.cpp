#include "platform/headless/command.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr int MAX_COMMANDS = 32;
HeadlessCommand registered[MAX_COMMANDS];
int registeredCount = 0;

void usage(const char* program, FILE* to) {
  std::fprintf(to, "usage: %s COMMAND [options]\n\ncommands:\n", program);
  for (int i = 0; i < registeredCount; ++i) std::fprintf(to, "  %-18s %s\n", registered[i].name, registered[i].summary);
  std::fprintf(to, "\n'%s COMMAND --help' describes a command's options.\n", program);
}
}  // namespace

CommandRegistrar::CommandRegistrar(const HeadlessCommand& command) {
  if (registeredCount < MAX_COMMANDS) registered[registeredCount++] = command;
}

const HeadlessCommand* headlessCommands(int* count) {
  *count = registeredCount;
  return registered;
}

int runRegisteredCommand(const char* program, int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    usage(program, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (int i = 0; i < registeredCount; ++i)
    if (!std::strcmp(argv[1], registered[i].name)) return registered[i].run(argc - 1, argv + 1);
  std::fprintf(stderr, "%s: unknown command '%s'\n\n", program, argv[1]);
  usage(program, stderr);
  return 2;
}
