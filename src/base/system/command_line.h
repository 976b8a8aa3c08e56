// The programs' command lines, read one way: flags, and options that take a value as the next
// argument or after '=', each given at most once; a refused value is shown in the printable,
// cut form that every message uses.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/system/daily_market.h"
#include "base/system/time_of_day.h"
#include "base/text/language.h"

namespace kotir {

struct CommandOption {
  std::string_view name;        // "--scale"
  std::string_view short_name;  // "-f", or empty
  bool takes_value = false;     // a flag takes none and may be given more than once
};

// One option as read, by the long name of its CommandOption; a flag's value is empty.
struct GivenOption {
  std::string_view name;
  std::string value;
};

// Reads `args` (those after the program's name) in their order; false on an argument that is
// no option, an unknown option, an option given twice or one without its value, with the
// reason in `error` (one line, in the player's language).
bool ReadCommandLine(const std::vector<std::string>& args, std::span<const CommandOption> options,
                     std::vector<GivenOption>& given, std::string& error);

// The values more than one program takes: --time HH:MM:SS.CC, --daily YYYY-MM-DD and
// --lang ru|en; false with the refusal in `error`.
bool ReadTimeValue(std::string_view value, TimeOfDay& time, std::string& error);
bool ReadDateValue(std::string_view value, CivilDate& date, std::string& error);
bool ReadLanguageValue(std::string_view value, Language& language, std::string& error);
// A whole number and nothing else (no sign before it but a minus), within [lowest, highest].
std::optional<int> WholeNumber(std::string_view text, int lowest, int highest);

// A typed value as a refusal shows it: quoted, with what a terminal acts on escaped and cut
// to the length a message shows.
std::string ShownValue(std::string_view value);

}  // namespace kotir
