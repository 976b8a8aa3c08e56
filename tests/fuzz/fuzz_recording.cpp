// libFuzzer target for script files and recordings: whatever the bytes, the reader accepts
// only what the limits allow, counts a recording's keys right, and refuses with a message that
// is safe to print. Started with an empty corpus directory, it first writes a recording and a
// script there as seeds.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_seeds.h"
#include "record/recording.h"

namespace {

void WriteSeeds(const std::filesystem::path& dir) {
  std::string why;
  {
    auto writer = kotir::RecordingWriter::Create((dir / "game.rec").string(), {9, 8, 7, 6}, why);
    if (!writer) return;
    writer->Key({' ', 57});
    for (int i = 0; i < 250; ++i) writer->IdlePoll();
    writer->Key({'5', 0});
    writer->Key({13, 28});
    writer->Key({0, 60});
    writer->Break();
    writer->End();
  }
  std::ofstream(dir / "script.txt") << "# a market\n--time 10:20:30.40\nSpace Esc 5\r\n"
                                       "F2*2 poll:3 shot:x code:42 ext:84 Alt-x Да F10\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const std::filesystem::path corpus = kotir::fuzz::EmptyCorpus(*argc, *argv);
  if (!corpus.empty()) WriteSeeds(corpus);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kotir::ScriptFile file;
  std::string error;
  if (!kotir::ParseScriptFile(text, file, error)) {
    kotir::fuzz::CheckMessage(error);
    return 0;
  }
  if (file.script.size() > kotir::kMaxScriptSteps) std::abort();
  uint64_t polls = 0;
  int keys = 0;
  for (const kotir::ScriptStep& step : file.script) {
    polls += step.idle_polls;
    if (polls > kotir::kMaxScriptIdlePolls) std::abort();
    keys +=
        step.kind == kotir::ScriptStep::Kind::Key || step.kind == kotir::ScriptStep::Kind::Break;
    if (file.is_recording && step.kind == kotir::ScriptStep::Kind::Shot) std::abort();
  }
  if (file.is_recording && (keys != file.keys || !file.time_of_day)) std::abort();
  // Nothing of a recording is read past its end line.
  if (file.is_recording && file.complete && !text.ends_with('\n')) std::abort();
  return 0;
}
