// The end of the program: Halt throws, and the run of the program catches it. Part of the seam,
// since the console ends the program at a break.
#pragma once

namespace kotir {

// Thrown to end the program; caught by RunProgram, which then runs the exit chain.
struct ProgramEnd {
  int exit_code;
};

// Ends the program with `exit_code` (0 to 255).
[[noreturn]] void Halt(int exit_code);

}  // namespace kotir
