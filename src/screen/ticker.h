// The help ticker and the oversell warning in the ticker box.
#pragma once

namespace kotir {

// One poll of the key-wait loop; draws on every 20000th, then 19999th.
void ShowTicker();
void OversellWarning();

}  // namespace kotir
