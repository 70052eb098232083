#pragma once
// Commands of the headless program. Each cmd_*.cpp registers its own:
//   static int runX(int argc, char** argv);   // argv[0] is the command name
//   static const CommandRegistrar reg{{"name", "one-line summary", runX}};

struct HeadlessCommand {
  const char* name;
  const char* summary;
  int (*run)(int argc, char** argv);
};

struct CommandRegistrar {
  explicit CommandRegistrar(const HeadlessCommand& command);
};

// Registered commands, in registration order; count through *count.
const HeadlessCommand* headlessCommands(int* count);
