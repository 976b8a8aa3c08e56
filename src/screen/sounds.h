// The two fixed tones of the key dialogue.
#pragma once

namespace kotir {

void ClickSound();
void ErrorSound();

}  // namespace kotir
