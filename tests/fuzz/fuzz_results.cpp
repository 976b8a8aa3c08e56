// libFuzzer target for the results log: the reader gives the same results and warnings however
// the log comes in pieces, names only a few damaged lines, writes every result back as a line
// that reads the same, and prints a table with nothing in it that a terminal acts on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "results/results_log.h"

namespace {

bool Same(const kotir::GameResult& a, const kotir::GameResult& b) {
  return kotir::ResultLine(a) == kotir::ResultLine(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> warnings;
  const std::vector<kotir::GameResult> results = kotir::ParseResults(text, warnings);
  if (warnings.size() > kotir::ResultsParser::kNamedDamagedLines + 2) std::abort();
  for (const std::string& warning : warnings) kotir::fuzz::CheckMessage(warning);

  // In two pieces, cut where the input's first byte says, and in pieces of one byte each.
  const size_t cut = size == 0 ? 0 : data[0] * size / 256;
  kotir::ResultsParser halves;
  halves.Add(text.substr(0, cut));
  halves.Add(text.substr(cut));
  halves.Finish();
  kotir::ResultsParser bytes;
  if (size <= 512) {
    for (size_t i = 0; i < size; ++i) bytes.Add(text.substr(i, 1));
  } else {
    bytes.Add(text);
  }
  bytes.Finish();
  for (kotir::ResultsParser* parser : {&halves, &bytes}) {
    if (parser->warnings() != warnings) std::abort();
    const std::vector<kotir::GameResult> again = parser->TakeResults();
    if (again.size() != results.size()) std::abort();
    for (size_t i = 0; i < results.size(); ++i) {
      if (!Same(again[i], results[i])) std::abort();
    }
  }

  for (const kotir::GameResult& result : results) {
    const std::string line = kotir::ResultLine(result);
    std::vector<std::string> none;
    const std::vector<kotir::GameResult> back = kotir::ParseResults(line, none);
    if (back.size() != 1 || !none.empty() || back[0].recording != result.recording ||
        back[0].date != result.date || back[0].days_played != result.days_played) {
      std::abort();
    }
  }
  kotir::fuzz::CheckPrintable(kotir::FormatResultsTable(results), true);
  return 0;
}
