// The programs' one command-line reader: flags and options, values after '=' or next, each
// option once, and refused values shown so that a terminal acts on none of their bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/system/command_line.h"

namespace kotir {
namespace {

// The last field says whether an option takes a value. --scale and --play do, and have no short
// form.
constexpr CommandOption kOptions[] = {{"--fullscreen", "-f", false},
                                      {"--help", "-h", false},
                                      {"--scale", "", true},
                                      {"--play", "", true}};

// Flattens a successful reading into "name=value " pieces in the order given. A flag has an empty
// value, so -f becomes "--fullscreen= ". "refused" can't be mistaken for a reading, which is
// either empty or holds "= ".
std::string Read(const std::vector<std::string>& args, std::string& error) {
  std::vector<GivenOption> given;
  if (!ReadCommandLine(args, kOptions, given, error)) return "refused";
  std::string text;
  for (const GivenOption& option : given)
    text += std::string(option.name) + "=" + option.value + " ";
  return text;
}

// Only the first '=' splits, so --play=a=b.rec keeps "a=b.rec". A value option takes the next
// argument even if it looks like an option, and an empty value after '=' counts as given. Flags
// may repeat, as --help and -h do here.
TEST(CommandLine, ReadsFlagsAndValuesInTheirOrderByTheirLongNames) {
  const struct {
    std::vector<std::string> args;
    std::string read;
  } cases[] = {
      {{}, ""},
      {{"-f", "--scale", "2"}, "--fullscreen= --scale=2 "},
      {{"--scale=fit", "--play", "a=b.rec"}, "--scale=fit --play=a=b.rec "},
      {{"--play="}, "--play= "},
      {{"--play", "--scale"}, "--play=--scale "},
      {{"--help", "-h", "--fullscreen"}, "--help= --help= --fullscreen= "},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(Read(c.args, error), c.read) << error;
  }
}

// A flag given a value is unknown as a whole, '=yes' included. A repeated value option is caught
// even when its two values are written in different ways.
TEST(CommandLine, RefusesWithOneLineThatSaysWhy) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"extra"}, "unexpected argument 'extra'"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--help=yes"}, "unknown option '--help=yes'"},
      {{"--scale"}, "--scale needs a value"},
      {{"--scale", "2", "--scale=3"}, "--scale is given twice"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(Read(c.args, error), "refused") << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(CommandLine, AValueShownInARefusalIsEscapedAndCut) {
  const struct {
    const char* what;
    std::string value;
    std::string shown;
  } cases[] = {
      {"letters of any script", "Рубль", "'Рубль'"},
      {"an escape sequence", "A\x1b[2J", "'A\\x1b[2J'"},
      {"a line break", "2\n3", "'2\\x0a3'"},
      {"the C1 control sequence introducer", "A\u009b2J", "'A\\u009b2J'"},
      {"a right-to-left override", "\u202etxt", "'\\u202etxt'"},
      {"100,000 letters", std::string(100000, 'a'), "'" + std::string(64, 'a') + "…'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownValue(c.value), c.shown) << c.what;
    std::string error;
    // The leading dashes make each value an unknown option, so the escaping is also checked inside
    // a real message. ShownValue gets the dashes too, because the cut counts the whole argument.
    EXPECT_EQ(Read({"--" + c.value}, error), "refused");
    EXPECT_EQ(error, "unknown option " + ShownValue("--" + c.value)) << c.what;
  }
}

}  // namespace
}  // namespace kotir
