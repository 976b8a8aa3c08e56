// The game driver: the main routine, the opening of each day and the layout constants.
#pragma once

namespace kotir {

// The whole program, from the title picture to the results screen.
void KotirMain();
void NewDay();
void InitLayout();

}  // namespace kotir
