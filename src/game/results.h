// The results screen that ends the game.
#pragma once

namespace kotir {

// The credit line under the results panel: 26 characters.
extern const char* const kCreditLine;

// Shows the results, waits for a key, closes graphics and ends the program with code 0.
[[noreturn]] void ShowResults();

}  // namespace kotir
