// The window program's command line, and the command line over the saved settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/kotir/window_options.h"

namespace kotir {
namespace {

using Kind = WindowScale::Kind;
using Args = std::vector<std::string>;

// The tests give argument lists to ParseWindowOptions and look at the options on success or the
// error text on failure; the last one checks how SettingsForRun lays such options over saved
// Settings. Values that may be absent are optionals, so an option left out differs from one given
// its default value, and the saved setting survives only in the first case. Several tests pass the
// same WindowOptions to call after call, which works because each parse starts from blank options.
TEST(WindowOptions, TakesEveryOptionInEitherForm) {
  WindowOptions options;
  std::string error;
  ASSERT_TRUE(ParseWindowOptions({}, options, error)) << error;
  EXPECT_FALSE(options.fullscreen || options.mute || options.help || options.version);
  EXPECT_FALSE(options.scale || options.time_of_day || options.language);

  ASSERT_TRUE(
      ParseWindowOptions({"-f", "--scale", "3", "--mute", "--time=09:41:17.63"}, options, error))
      << error;
  EXPECT_TRUE(options.fullscreen);
  EXPECT_TRUE(options.mute);
  ASSERT_TRUE(options.scale);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(*options.scale, (WindowScale{Kind::kWhole, 3}));
  ASSERT_TRUE(options.time_of_day);
  // Packs the four parts into one number with two digits each: 9 x 1000000 + 41 x 10000 + 17 x 100
  // + 63 = 9411763, so one comparison covers them all.
  EXPECT_EQ(options.time_of_day->hour * 1000000 + options.time_of_day->minute * 10000 +
                options.time_of_day->second * 100 + options.time_of_day->hundredths,
            9411763);

  ASSERT_TRUE(
      ParseWindowOptions({"--fullscreen", "--scale=fit", "--help", "--version"}, options, error))
      << error;
  EXPECT_TRUE(options.fullscreen && options.help && options.version);
  // The object still held a scale of 3 from the call before. It is replaced and not refused as
  // given twice, since repeats count within one command line.
  EXPECT_EQ(*options.scale, (WindowScale{Kind::kFit, 0}));
  ASSERT_TRUE(ParseWindowOptions({"-h"}, options, error));
  EXPECT_TRUE(options.help);

  ASSERT_TRUE(ParseWindowOptions({"--lang", "en"}, options, error)) << error;
  // An optional without a value is unequal to any language, so this also checks that one was set.
  EXPECT_EQ(options.language, Language::kEnglish);
  ASSERT_TRUE(ParseWindowOptions({"--lang=ru"}, options, error)) << error;
  EXPECT_EQ(options.language, Language::kRussian);
}

TEST(WindowOptions, TakesTheRecordingsAndTheResults) {
  WindowOptions options;
  std::string error;
  ASSERT_TRUE(ParseWindowOptions({"--record", "a.rec", "--time", "01:02:03.04"}, options, error))
      << error;
  EXPECT_EQ(options.record_path, "a.rec");
  EXPECT_TRUE(options.time_of_day);
  ASSERT_TRUE(ParseWindowOptions({"--play=b.rec", "--results"}, options, error)) << error;
  EXPECT_EQ(options.play_path, "b.rec");
  EXPECT_TRUE(options.results);
  // The path from the first parse must be gone. If it stayed, a replay would also seem to ask for
  // a recording, a pair that the parser refuses.
  EXPECT_EQ(options.record_path, "");
}

TEST(WindowOptions, DailyIsTodaysMarketOrThatOfTheDateGiven) {
  WindowOptions options;
  std::string error;
  ASSERT_TRUE(ParseWindowOptions({"--daily"}, options, error)) << error;
  EXPECT_TRUE(options.daily);
  // The date is optional: daily alone tells that the option was given, and an empty daily_date
  // stands for today.
  EXPECT_FALSE(options.daily_date);
  // A flag after it is no date of it.
  ASSERT_TRUE(ParseWindowOptions({"--daily", "--mute"}, options, error)) << error;
  EXPECT_TRUE(options.daily && options.mute);
  EXPECT_FALSE(options.daily_date);
  // 2028 is a leap year, so 29 February is accepted here, while the table of refusals has the same
  // day in 2027.
  for (const Args& args : {Args{"--daily", "2028-02-29"}, Args{"--daily=2028-02-29"}}) {
    ASSERT_TRUE(ParseWindowOptions(args, options, error)) << error;
    EXPECT_TRUE(options.daily);
    EXPECT_EQ(options.daily_date, (CivilDate{2028, 2, 29})) << args[0];
  }
  // The date takes up one argument, and parsing must go on with the option after it.
  ASSERT_TRUE(ParseWindowOptions({"--daily", "2026-12-31", "--record", "a.rec"}, options, error))
      << error;
  EXPECT_EQ(options.daily_date, (CivilDate{2026, 12, 31}));
  EXPECT_EQ(options.record_path, "a.rec");
}

TEST(WindowOptions, RefusesAnythingElseInOneLine) {
  // Each reason is a part of the message that has to be found in it, so an entry may quote just
  // the piece that matters. The numbers lie right outside their ranges: 0 and 17 for a scale of 1
  // to 16, and hour 24. The value with a line feed and an escape character must come back with
  // both spelled out as \x0a and \x1b.
  const std::pair<Args, std::string> bad[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--mute=yes"}, "unknown option '--mute=yes'"},
      {{"extra"}, "unexpected argument 'extra'"},
      {{"--scale"}, "--scale needs a value"},
      {{"--scale", "0"}, "--scale wants a whole number from 1 to 16, fit or auto, not '0'"},
      {{"--scale=17"}, "not '17'"},
      {{"--scale", "2", "--scale", "3"}, "--scale is given twice"},
      {{"--time", "12:00"}, "--time wants HH:MM:SS.CC, not '12:00'"},
      {{"--time", "24:00:00.00"}, "not '24:00:00.00'"},
      {{"--time"}, "--time needs a value"},
      {{"--scale", "2\n\x1b[2J"}, "not '2\\x0a\\x1b[2J'"},
      {{"--record"}, "--record needs a value"},
      {{"--record="}, "--record needs a file name"},
      {{"--play", "a", "--play", "b"}, "--play is given twice"},
      {{"--play", "a", "--record", "b"}, "takes neither --record nor --time"},
      {{"--play", "a", "--time", "01:02:03.04"}, "takes neither --record nor --time"},
      {{"--lang", "de"}, "--lang wants ru or en, not 'de'"},
      {{"--lang"}, "--lang needs a value"},
      {{"--lang", "en", "--lang=ru"}, "--lang is given twice"},
      {{"--daily", "2027-02-29"},
       "--daily wants a date YYYY-MM-DD of the calendar, not "
       "'2027-02-29'"},
      {{"--daily=2027-1-3"}, "not '2027-1-3'"},
      {{"--daily="}, "--daily wants a date"},
      {{"--daily", "tomorrow"}, "not 'tomorrow'"},
      {{"--daily", "--daily=2027-01-03"}, "--daily is given twice"},
      {{"--daily", "--time", "01:02:03.04"}, "--daily plays its date's market: it takes no --time"},
      {{"--daily=2027-01-03", "--play", "a.rec"}, "--daily plays its date's market"},
      {{"--daily", "--continue"}, "--daily plays its date's market"},
      {{"--resume", "--daily"}, "--daily plays its date's market"},
  };
  for (const auto& [args, reason] : bad) {
    // New objects for each entry keep an earlier error text from satisfying a later one.
    WindowOptions options;
    std::string error;
    EXPECT_FALSE(ParseWindowOptions(args, options, error)) << reason;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    // The message has to stay on one line even when the argument itself holds a line feed.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(WindowOptions, AnArgumentIsShownWithoutItsControlsButWithItsLetters) {
  // DEL would reach the terminal; Cyrillic letters are what a Russian player types, and
  // their UTF-8 holds bytes from 0x80 up ("р" is D1 80).
  WindowOptions options;
  std::string error;
  EXPECT_FALSE(ParseWindowOptions({"--scale", "2\x7f"}, options, error));
  EXPECT_EQ(error.find('\x7f'), std::string::npos) << error;
  // The test looks for the quote and the 2 before the DEL, and leaves open what is shown in its
  // place.
  EXPECT_NE(error.find("'2"), std::string::npos) << error;
  EXPECT_FALSE(ParseWindowOptions({"--время"}, options, error));
  // The name must come back byte for byte; escaping all bytes from 0x80 up would make it
  // unreadable.
  EXPECT_NE(error.find("unknown option '--время'"), std::string::npos) << error;
  EXPECT_FALSE(ParseWindowOptions({"--scale", "Рубль"}, options, error));
  EXPECT_NE(error.find("not 'Рубль'"), std::string::npos) << error;
}

TEST(WindowOptions, TheCommandLineWinsOverTheSettingsForItsRun) {
  const Settings saved{false, {Kind::kWhole, 2}, false};
  WindowOptions options;
  // With no option given, the saved settings must pass through unchanged.
  EXPECT_EQ(SettingsForRun(saved, options), saved);
  options.fullscreen = true;
  options.mute = true;
  options.scale = WindowScale{Kind::kFit, 0};
  EXPECT_EQ(SettingsForRun(saved, options), (Settings{true, {Kind::kFit, 0}, true}));

  WindowOptions english;
  english.language = Language::kEnglish;
  EXPECT_EQ(SettingsForRun(saved, english).language, Language::kEnglish);
  // These options name no language, so the saved English stays although the other options are
  // applied.
  EXPECT_EQ(SettingsForRun(Settings{false, {}, false, Language::kEnglish}, options).language,
            Language::kEnglish);

  const Settings saved_full{true, {Kind::kFit, 0}, true};
  WindowOptions auto_scale;
  // A default WindowScale is given on purpose here, so it has to replace the saved fit. Fullscreen
  // and mute are false in the options, which means not asked for, so the saved true stays for
  // both.
  auto_scale.scale = WindowScale{};
  EXPECT_EQ(SettingsForRun(saved_full, auto_scale), (Settings{true, {}, true}));
}

}  // namespace
}  // namespace kotir
