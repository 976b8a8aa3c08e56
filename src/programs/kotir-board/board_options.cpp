// Parsing the command line of kotir-board.
#include "programs/kotir-board/board_options.h"

#include <optional>

#include "base/system/command_line.h"

namespace kotir {

// Turns the argument list of kotir-board into a BoardOptions, or into a one-line reason in
// `error`. ReadCommandLine first splits the arguments into name and value pairs by the option
// table; the loop then checks each value and stores it, and the tests after the loop look for what
// must be present. main prints the usage text after the reason when parsing fails, and by itself
// for --help.
const char* const kBoardUsage =
    "usage: kotir-board --data DIR --port N [options]\n"
    "  --data DIR             the folder of the board's SQLite database, board.sqlite\n"
    "  --port N               the TCP port to serve on (0: any free one, which is printed)\n"
    "  --listen ADDRESS       the address to serve on (default: 127.0.0.1)\n"
    "  --site DIR             also serve the page's site from DIR at /\n"
    "  --database URL         keep the games in PostgreSQL (postgresql://...) instead\n"
    "  --rate N               games an address may send a minute (default: 30; 0: no limit)\n"
    "  --trusted-proxy A[,B]  proxies whose X-Forwarded-For names the sender\n"
    "  --deadline SECONDS     the longest a request may take, all of it (default: 20)\n"
    "  --replays N            games replayed at once (default: one a core)\n"
    "  --today YYYY-MM-DD     for testing: the date the days' boards open and close by\n"
    "  --help                 this text\n"
    "  --version              the program's version\n";

bool ParseBoardOptions(const std::vector<std::string>& args, BoardOptions& options,
                       std::string& error) {
  // The last field of an entry tells whether the option takes a value. A name added here needs its
  // own branch in the loop below, or it would be accepted without effect.
  static constexpr CommandOption kOptions[] = {
      {"--help", "-h", false},  {"--version", "", false}, {"--data", "", true},
      {"--port", "", true},     {"--listen", "", true},   {"--site", "", true},
      {"--database", "", true}, {"--rate", "", true},     {"--trusted-proxy", "", true},
      {"--deadline", "", true}, {"--replays", "", true},  {"--today", "", true},
  };
  // Start from the defaults, so nothing the caller left in `options` survives. After a failure the
  // options read before the bad one stay filled in.
  options = BoardOptions{};
  std::vector<GivenOption> given;
  if (!ReadCommandLine(args, kOptions, given, error)) return false;
  // Port 0 is a valid request for any free port, so the number alone cannot show whether --port
  // was given.
  bool port_given = false;
  for (const auto& [name, value] : given) {
    std::optional<int> number;
    if (name == "--help") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--data") {
      options.data_dir = value;
    } else if (name == "--port") {
      number = WholeNumber(value, 0, 65535);
      // The comma operator sets the reason first and then yields false as the result.
      if (!number) return error = "--port wants 0 to 65535", false;
      options.settings.port = *number;
      port_given = true;
    } else if (name == "--listen") {
      options.settings.listen = value;
    } else if (name == "--site") {
      options.settings.site_dir = value;
    } else if (name == "--database") {
      if (!value.starts_with("postgresql://") && !value.starts_with("postgres://")) {
        return error = "--database wants a postgresql:// address", false;
      }
      options.database = value;
    } else if (name == "--rate") {
      number = WholeNumber(value, 0, 1'000'000);
      if (!number) return error = "--rate wants a number", false;
      options.settings.rate_per_minute = *number;
    } else if (name == "--trusted-proxy") {
      // Empty pieces are skipped: "a,,b" stores "a" from 0 to 1, finds nothing at 2, and stores
      // "b" from 3 to 4. The step past the comma takes `at` beyond the size after the last piece,
      // which ends the loop.
      for (size_t at = 0; at <= value.size();) {
        size_t comma = value.find(',', at);
        if (comma == std::string::npos) comma = value.size();
        if (comma > at) options.settings.trusted_proxies.push_back(value.substr(at, comma - at));
        at = comma + 1;
      }
    } else if (name == "--deadline") {
      number = WholeNumber(value, 1, 3600);
      if (!number) return error = "--deadline wants 1 to 3600", false;
      options.settings.deadline = std::chrono::seconds(*number);
    } else if (name == "--replays") {
      number = WholeNumber(value, 1, 1024);
      if (!number) return error = "--replays wants 1 to 1024", false;
      options.settings.replay_threads = *number;
    } else if (name == "--today") {
      CivilDate date;
      if (!ParseIsoDate(value, date)) return error = "--today wants YYYY-MM-DD", false;
      options.settings.today = date;
    }
  }
  // Asking for help or the version needs neither a store nor a port, but a bad value elsewhere on
  // the line has already failed in the loop.
  if (options.help || options.version) return true;
  // Either one is enough; when both are given, main opens the database and leaves the folder
  // unused.
  if (options.data_dir.empty() && options.database.empty()) {
    return error = "--data DIR (or --database URL) is needed", false;
  }
  if (!port_given) return error = "--port N is needed", false;
  return true;
}

}  // namespace kotir
