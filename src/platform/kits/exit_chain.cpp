// The exit handler slot and the end of the program.
#include "platform/kits/exit_chain.h"

namespace kotir {

ExitHandler ExitProc = nullptr;

void Halt(int exit_code) { throw ProgramEnd{exit_code}; }

void RunExitChain() {
  // A handler that forgets to put back its predecessor ends the chain, as it would in DOS.
  while (ExitProc != nullptr) {
    ExitHandler handler = ExitProc;
    ExitProc = nullptr;
    handler();
  }
}

}  // namespace kotir
