// The narration's looks: at the game's first poll after a key read it has answered the key
// whole, and a read that waits for its key has nothing half done.
#include "game/narration.h"

#include "game/state/game_state.h"
#include "game/trade_day.h"
#include "screen/texts.h"

namespace kotir {

void NarratingDevice::PollKeys(KeySink& keys) {
  // The first poll after a read: the key is answered, whole. A game played on at once polls
  // its real device only at the recording's end, and its keys cost no look until then.
  if (answer_due_) {
    answer_due_ = false;
    LookAndTell(reads_begun_);
  }
  ForwardingDevice::PollKeys(keys);
}

void NarratingDevice::WaitKeys(KeySink& keys) {
  // The title's and the results' reads wait here; the read begun has not returned.
  LookAndTell(reads_begun_ - 1);
  in_read_ = true;
  ForwardingDevice::WaitKeys(keys);
  in_read_ = false;
}

void NarratingDevice::BeforeKeyRead(int keys_read) {
  ForwardingDevice::BeforeKeyRead(keys_read);
  // Only now: a take from the device below still looks at the reads that have returned.
  reads_begun_ = keys_read + 1;
  answer_due_ = true;
}

void NarratingDevice::GameEnded(int keys_read) {
  answer_due_ = false;
  LookAndTell(keys_read);
  ForwardingDevice::GameEnded(keys_read);
}

void NarratingDevice::LookAndTell(int keys_read) {
  narration_.Look(G, EditRow, keys_read);
  if (narration_.HasNews()) NewsReady();
}

std::string NarratingDevice::TakeNews() {
  // A read that waits has not returned; otherwise the program polls between its reads.
  narration_.Look(G, EditRow, in_read_ ? reads_begun_ - 1 : reads_begun_);
  return narration_.TakeNews();
}

std::string ReadAloud(int what) {
  if (what >= 1 && what <= CompanyCount) return SayCompany(G, what);
  if (what == CompanyCount + 1) return SayCash(G);
  if (what == CompanyCount + 2) return SayProfit(G);
  return "";
}

std::string ScreenName() { return SayScreen(G); }

const char* SpokenLanguage() { return LanguageCode(CurrentLanguage()); }

}  // namespace kotir
