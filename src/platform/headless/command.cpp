/*
 * Keeps the command table in statics that need no run-time initialization, so registrars in other
 * files can fill it before main.
 */
#include "platform/headless/command.h"

namespace {
constexpr int MAX_COMMANDS = 32;
HeadlessCommand registered[MAX_COMMANDS];
int registeredCount = 0;
}  // namespace

CommandRegistrar::CommandRegistrar(const HeadlessCommand& command) {
  if (registeredCount < MAX_COMMANDS) registered[registeredCount++] = command;
}

const HeadlessCommand* headlessCommands(int* count) {
  *count = registeredCount;
  return registered;
}
