// Graphics start with its driver-path prompt, and the exit hook that closes graphics.
#pragma once

namespace kotir {

void InitGraphics();
void GraphExitHook();

}  // namespace kotir
