// The program's chain of exit handlers: one slot; each handler puts back the one it replaced,
// and the chain runs at every end of the program, whatever its code.
#pragma once

namespace kotir {

using ExitHandler = void (*)();

// The handler in the slot; nullptr when the chain is empty.
extern ExitHandler ExitProc;

// Thrown to end the program; caught by RunProgram, which then runs the chain.
struct ProgramEnd {
  int exit_code;
};

// Ends the program with `exit_code` (0 to 255).
[[noreturn]] void Halt(int exit_code);

// Calls the handler in the slot until the slot stays empty.
void RunExitChain();

}  // namespace kotir
