// The title picture with its falling tone.
#pragma once

namespace kotir {

void ShowTitle();

}  // namespace kotir
