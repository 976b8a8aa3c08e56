// Reading a command line.
#include "base/system/command_line.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "base/messages/messages.h"
#include "base/text/printable.h"

namespace kotir {

std::string ShownValue(std::string_view value) {
  return "'" + Printable(value, kMaxShownChars) + "'";
}

bool ReadTimeValue(std::string_view value, TimeOfDay& time, std::string& error) {
  if (ParseTimeOfDay(value, time)) return true;
  error = Tr("--time wants HH:MM:SS.CC, not %s", {ShownValue(value)});
  return false;
}

bool ReadDateValue(std::string_view value, CivilDate& date, std::string& error) {
  if (ParseIsoDate(value, date)) return true;
  error = Tr("--daily wants a date YYYY-MM-DD of the calendar, not %s", {ShownValue(value)});
  return false;
}

bool ReadLanguageValue(std::string_view value, Language& language, std::string& error) {
  if (ParseLanguage(value, language)) return true;
  error = Tr("--lang wants ru or en, not %s", {ShownValue(value)});
  return false;
}

bool ReadCommandLine(const std::vector<std::string>& args, std::span<const CommandOption> options,
                     std::vector<GivenOption>& given, std::string& error) {
  // Each entry's name is a view of the matching CommandOption's name, so the texts behind
  // `options` must outlive `given`. After a refusal, `given` still holds the options read before
  // it.
  given.clear();
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    if (!name.starts_with("-")) {
      error = Tr("unexpected argument %s", {ShownValue(name)});
      return false;
    }
    std::optional<std::string> value;
    // Only a long option is split at '=': "--scale=2" gives "--scale" and "2", while "-f=2" stays
    // whole and is looked up as it stands. "--scale=" gives an empty value, which still counts as
    // one. The value is copied before `name` is cut, since the cut drops it from the view.
    if (const size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    const auto option = std::find_if(options.begin(), options.end(), [&](const CommandOption& o) {
      return name == o.name || (!o.short_name.empty() && name == o.short_name);
    });
    // A flag written with '=' is refused here too, even with nothing after it.
    if (option == options.end() || (value && !option->takes_value)) {
      error = Tr("unknown option %s", {ShownValue(args[i])});
      return false;
    }
    if (!option->takes_value) {
      given.push_back({option->name, {}});
      continue;
    }
    // Compared by the long name, so the short and the long form of one option count as the same.
    if (std::any_of(given.begin(), given.end(),
                    [&](const GivenOption& g) { return g.name == option->name; })) {
      error = Tr("%s is given twice", {option->name});
      return false;
    }
    if (!value) {
      if (i + 1 == args.size()) {
        error = Tr("%s needs a value", {option->name});
        return false;
      }
      // The next argument is taken whatever it starts with, so a value such as "-5" can be given;
      // moving `i` on keeps it from being read as an option.
      value = args[++i];
    }
    given.push_back({option->name, std::move(*value)});
  }
  return true;
}

std::optional<int> WholeNumber(std::string_view text, int lowest, int highest) {
  int value = 0;
  const char* end = text.data() + text.size();
  if (text.empty() || text[0] == '+') return std::nullopt;
  const auto result = std::from_chars(text.data(), end, value);
  // "12x" stops before `end`, and a number too large for an int comes back with an error code.
  if (result.ec != std::errc() || result.ptr != end || value < lowest || value > highest) {
    return std::nullopt;
  }
  return value;
}

}  // namespace kotir
