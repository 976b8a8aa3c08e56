// The end of the program.
#include "machine/seam/program_end.h"

namespace kotir {

void Halt(int exit_code) { throw ProgramEnd{exit_code}; }

}  // namespace kotir
