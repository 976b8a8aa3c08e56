// Timestamps for the benchmark: when keys arrive, when the game has drawn its answer to a key,
// when frames are presented, when tones start and when each 20000th key poll comes. Off unless
// KOTIR_BENCH_LOG names a file, which must not exist yet: the log is a new file, so that a mistyped
// name never truncates anything.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "machine/seam/keyboard.h"

namespace kotir {

class BenchLog {
 public:
  static constexpr uint64_t kPollsPerMark = 20000;

  // From KOTIR_BENCH_LOG.
  BenchLog();
  // Into `path`, made here; off, with one line on standard error, when that cannot be.
  explicit BenchLog(const char* path);
  ~BenchLog();
  BenchLog(const BenchLog&) = delete;
  BenchLog& operator=(const BenchLog&) = delete;

  bool enabled() const { return file_ != nullptr; }
  void Key(const KeyEvent& key);
  // The picture of this version holds the game's answer to a key.
  void Answer(uint64_t version);
  void Present(uint64_t version);
  // A tone handed to the sound device, with the versions of the picture on screen then and
  // of the picture drawn: a picture drawn before its tone is on screen when the tone starts.
  void Tone(uint16_t freq_hz, uint64_t shown_version, uint64_t drawn_version);
  void Poll(uint64_t polls) {
    if (file_ != nullptr && polls % kPollsPerMark == 0) Line("polls", {polls, 0});
  }
  // The polls after `from` up to `to`, answered at once.
  void PollsSkipped(uint64_t from, uint64_t to) {
    if (file_ == nullptr) return;
    for (uint64_t mark = (from / kPollsPerMark + 1) * kPollsPerMark; mark <= to;
         mark += kPollsPerMark) {
      Line("polls", {mark, 0});
    }
  }
  // A line of text, for the reader: "# <text>".
  void Note(const char* text) {
    if (file_ != nullptr) std::fprintf(file_, "# %s\n", text);
  }
  // The lines since the last flush, written at once: the program flushes before each of its
  // waits, so that a reader finds every line of a step before the next, for one write a step
  // rather than one a line, which cost a benchmark of the waiting window an eighth of what it
  // measured.
  void Flush() {
    if (file_ != nullptr) std::fflush(file_);
  }
  void Close();

 private:
  // "<what> <realtime ns> <values>...": realtime, so that a script's `date +%s%N` compares.
  void Line(const char* what, std::initializer_list<uint64_t> values);
  std::FILE* file_ = nullptr;
};

}  // namespace kotir
