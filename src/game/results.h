// The results screen that ends the game.
#pragma once

namespace kotir {

// Shows the results, waits for a key, closes graphics and ends the program with code 0.
[[noreturn]] void ShowResults();

}  // namespace kotir
