// The harness's token for a key, so that a recording reads as a script a person can edit.
#pragma once

#include <string>

#include "machine/seam/keyboard.h"

namespace kotir {

// The token that ParseKeyScript turns back into a key the program reads the same: the key's
// name, its character, or code:N / ext:N for keys without either.
std::string KeyToken(KeyEvent key);

}  // namespace kotir
