// The game said in words as it is played (screen/spoken), for a page that speaks to a player
// who cannot see it: a device over another that looks at the game once it has answered each
// key (at its next poll), at a read that waits and at the results, and whenever its page asks;
// and the values read on the player's demand.
#pragma once

#include <string>

#include "machine/seam/forwarding_device.h"
#include "screen/spoken.h"

namespace kotir {

class NarratingDevice : public ForwardingDevice {
 public:
  explicit NarratingDevice(Device& inner) : ForwardingDevice(inner) {}

  void PollKeys(KeySink& keys) override;
  void WaitKeys(KeySink& keys) override;
  void BeforeKeyRead(int keys_read) override;
  void GameEnded(int keys_read) override;

  // What changed since the last take, with a look at the game as it stands (between the
  // program's turns); a line each.
  std::string TakeNews();

 protected:
  // There is news to take: a device whose page can take it at once tells it here.
  virtual void NewsReady() {}

 private:
  void LookAndTell(int keys_read);

  Narration narration_;
  // The reads begun, and whether the last of them waits for its key: it has not returned.
  int reads_begun_ = 0;
  bool in_read_ = false;
  // A key read has returned, and the game's next poll comes once it has answered it.
  bool answer_due_ = false;
};

// What each reading key says of the game as it stands: 1 to 4 a company, 5 the cash or the
// debt, 6 the profit or the loss; empty for any other.
std::string ReadAloud(int what);
// The screen's name, for the picture's label.
std::string ScreenName();
// The language of the words: the game's, "ru" or "en".
const char* SpokenLanguage();

}  // namespace kotir
