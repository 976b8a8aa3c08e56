// The key click and the refusal tone. The first three frequencies of each are replaced at
// once by the next; the original called them so, and only the last one is heard.
#include "screen/sounds.h"

#include "machine/seam/platform.h"

namespace kotir {

void ClickSound() {
  Console& con = Con();
  con.Sound(500);
  con.Sound(400);
  con.Sound(1300);
  con.Sound(1200);
  con.Delay(9);
  con.NoSound();
}

void ErrorSound() {
  Console& con = Con();
  con.Sound(400);
  con.Sound(300);
  con.Sound(200);
  con.Sound(100);
  con.Delay(200);
  con.NoSound();
}

}  // namespace kotir
