// The exit handler slot.
#include "machine/kits/exit_chain.h"

namespace kotir {

constinit thread_local ExitHandler ExitProc = nullptr;

void RunExitChain() {
  // A handler that forgets to put back its predecessor ends the chain, as it would in DOS.
  while (ExitProc != nullptr) {
    ExitHandler handler = ExitProc;
    ExitProc = nullptr;
    handler();
  }
}

}  // namespace kotir
