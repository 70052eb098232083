#pragma once
// Commands of the offscreen programs (the headless host and the preview
// tool). Each cmd_*.cpp registers its own:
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

// The program's main: argv[1] names the command, the rest are its options;
// without one, the usage of the program called program.
int runRegisteredCommand(const char* program, int argc, char** argv);
