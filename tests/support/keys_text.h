// Key events as the tests compare and show them: "{ascii,scan}" a key, "nothing" for none.
// Header-only, so that the window's tests, which link no test support library, use it too.
#pragma once

#include <string>
#include <vector>

#include "machine/seam/keyboard.h"

namespace kotir::testing {

inline std::string KeysText(const std::vector<KeyEvent>& keys) {
  std::string out;
  for (const KeyEvent& key : keys) {
    // Appended: a literal + string draws GCC 12's false -Wrestrict at -O3.
    out += '{';
    out += std::to_string(key.ascii);
    out += ',';
    out += std::to_string(key.scan);
    out += '}';
  }
  return out.empty() ? "nothing" : out;
}

}  // namespace kotir::testing
