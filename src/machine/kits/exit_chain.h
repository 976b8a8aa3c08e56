// The program's chain of exit handlers: one slot; each handler puts back the one it replaced,
// and the chain runs at every end of the program, whatever its code.
#pragma once

#include "machine/seam/program_end.h"

namespace kotir {

using ExitHandler = void (*)();

// The handler in the slot, one a thread; nullptr when the chain is empty.
extern constinit thread_local ExitHandler ExitProc;

// Calls the handler in the slot until the slot stays empty.
void RunExitChain();

}  // namespace kotir
