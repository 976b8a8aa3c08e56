// The program's messages: arguments put into a text, the catalogue reader the page uses, the
// catalogues found beside the program, and, under a Russian locale, the C library's
// translations equal to the page's with nothing but the messages changed.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/messages/messages.h"
#include "base/messages/mo_catalogue.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using kotir::testing::TempDir;

struct ArgumentCase {
  const char* what;
  const char* text;
  std::vector<std::string_view> args;
  std::string expected;
};

std::string Apply(const ArgumentCase& c) {
  // The braces fix the number of arguments in the source, so each count needs a call of its own. A
  // case with three arguments would pass only its first two, and would need another branch here.
  switch (c.args.size()) {
    case 0:
      return Tr(c.text, {});
    case 1:
      return Tr(c.text, {c.args[0]});
    default:
      return Tr(c.text, {c.args[0], c.args[1]});
  }
}

TEST(MessageArguments, GoIntoTheirPlacesInOrderOrByNumber) {
  const ArgumentCase cases[] = {
      {"in turn", "%s is given %s", {"--time", "twice"}, "--time is given twice"},
      {"by number, reordered", "%2$s, then %1$s", {"first", "second"}, "second, then first"},
      {"a doubled percent sign", "100%% of %s", {"it"}, "100% of it"},
      {"a lone percent sign", "10 % more", {}, "10 % more"},
      {"a percent sign at the end", "all %", {}, "all %"},
      {"another directive stays as it is", "%d keys", {"5"}, "%d keys"},
      {"an argument is not read again", "%s!", {"%s %1$s"}, "%s %1$s!"},
      {"a missing argument shows nothing", "%s and %s", {"one"}, "one and "},
      {"a number past the arguments", "[%3$s]", {"a", "b"}, "[]"},
  };
  for (const ArgumentCase& c : cases) EXPECT_EQ(Apply(c), c.expected) << c.what;
}

TEST(MessageArguments, WithoutACatalogueTheTextIsTheSourcesEnglish) {
  const char* text = "usage: kotir [options]\n";
  // With no catalogue loaded the text comes back unchanged, so the English in the sources doubles
  // as the fallback.
  EXPECT_EQ(Tr(text), text);
  EXPECT_STREQ(Tr(""), "");
}

// A .mo file made by hand, in either byte order, so that the reader is held to the format and
// not only to what this machine's msgfmt writes.
std::vector<uint8_t> MakeMo(const std::vector<std::pair<std::string, std::string>>& sorted,
                            bool big_endian) {
  // The file is a header of seven words, a table for the originals, one for the translations, then
  // the strings. The pairs must come sorted by the bytes of their originals, as the format asks;
  // this function does not sort them.
  std::vector<uint8_t> bytes;
  auto word = [&bytes, big_endian](uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      // The shifts run 24, 16, 8, 0 for big-endian and 0, 8, 16, 24 for little-endian.
      const int shift = big_endian ? 24 - 8 * i : 8 * i;
      bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
  };
  const auto count = static_cast<uint32_t>(sorted.size());
  // Each table entry takes 8 bytes, a length and an offset. With four pairs the originals' table
  // is at 28, the translations' at 60 and the strings start at 92.
  const uint32_t originals = 28, translations = originals + 8 * count;
  uint32_t offset = translations + 8 * count;
  // The magic word goes through the same writer as the rest, so its byte order tells a reader how
  // to take all the other words.
  word(0x950412DE);
  word(0);
  word(count);
  word(originals);
  word(translations);
  word(0);  // no hash table
  word(offset);
  std::string strings;
  // All originals come before all translations, in the tables and in the strings alike. The
  // strings are gathered apart, because their offsets are needed while the tables are still being
  // written.
  for (const bool translated : {false, true}) {
    for (const auto& [original, translation] : sorted) {
      const std::string& text = translated ? translation : original;
      // The length leaves out the NUL, although the string is stored with one.
      word(static_cast<uint32_t>(text.size()));
      word(offset + static_cast<uint32_t>(strings.size()));
      strings += text;
      strings += '\0';
    }
  }
  bytes.insert(bytes.end(), strings.begin(), strings.end());
  return bytes;
}

const std::vector<std::pair<std::string, std::string>> kPairs = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"cannot read %s", "не удалось прочитать %s"},
    {"usage: kotir [options]\n", "использование: kotir [параметры]\n"},
    {"\xC3\xA9t\xC3\xA9", "лето"},  // past every ASCII byte: the order is unsigned
};

TEST(MoCatalogue, FindsEveryTranslationInEitherByteOrder) {
  for (const bool big_endian : {false, true}) {
    const std::vector<uint8_t> bytes = MakeMo(kPairs, big_endian);
    const std::optional<MoCatalogue> catalogue = MoCatalogue::Read(bytes);
    ASSERT_TRUE(catalogue) << "big-endian: " << big_endian;
    EXPECT_EQ(catalogue->size(), kPairs.size());
    // Entry 0 is the catalogue's header, which Find does not give out; it is asked for separately
    // below.
    for (size_t i = 1; i < kPairs.size(); ++i) {
      const char* found = catalogue->Find(kPairs[i].first);
      ASSERT_NE(found, nullptr) << kPairs[i].first;
      EXPECT_EQ(found, kPairs[i].second);
    }
    EXPECT_EQ(catalogue->Find(""), nullptr) << "the header is no message";
    // These probe the edges of a search: the beginning of an entry, an entry with one character
    // more, and keys that sort before the first entry, between two entries and after the last.
    for (const char* absent : {"cannot", "cannot read %s!", "a", "zzz", "\xFF"}) {
      EXPECT_EQ(catalogue->Find(absent), nullptr) << absent;
    }
  }
}

TEST(MoCatalogue, RefusesBytesThatAreNoWholeCatalogue) {
  const std::vector<uint8_t> good = MakeMo(kPairs, false);
  struct Damage {
    const char* what;
    size_t at;
    uint8_t value;
  };
  // The offsets are for a little-endian file. Byte 6 is in the upper half of the revision word,
  // and byte 14 turns the table offset 28 into 65564. Bytes 28 to 35 are the first original's
  // length and offset: a length of 1 instead of 0 puts the end of the string where the next string
  // begins, so no NUL is found there.
  const Damage damages[] = {
      {"another magic word", 0, 0x00},
      {"another major revision", 6, 0x01},
      {"more strings than the tables hold", 8, 0x40},
      {"a table past the end", 14, 0x01},
      {"a string past the end", 28 + 6, 0x01},
      {"a string without its NUL", 28, 0x01},
  };
  for (const Damage& d : damages) {
    // Each case starts from a fresh copy, so exactly one byte is wrong at a time.
    std::vector<uint8_t> bytes = good;
    bytes[d.at] = d.value;
    EXPECT_FALSE(MoCatalogue::Read(bytes)) << d.what;
  }
  // The last byte is the NUL of the last translation, so losing even that one has to be noticed.
  EXPECT_FALSE(MoCatalogue::Read(std::span(good).first(good.size() - 1))) << "cut short";
  EXPECT_FALSE(MoCatalogue::Read(std::span(good).first(20))) << "only part of a header";
  // The control: without it, a reader that refuses everything would pass the checks above.
  EXPECT_TRUE(MoCatalogue::Read(good)) << "the undamaged bytes";
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  // A file that cannot be opened gives an empty vector and no error, so callers have to check what
  // they got.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const fs::path kRussianMo = fs::path(KOTIR_BUILD_DIR) / "locale/ru/LC_MESSAGES/kotir.mo";

TEST(MoCatalogue, FindsEachMessageOfTheBuiltRussianCatalogue) {
  const std::vector<uint8_t> bytes = ReadBytes(kRussianMo);
  const std::optional<MoCatalogue> catalogue = MoCatalogue::Read(bytes);
  ASSERT_TRUE(catalogue) << kRussianMo;
  // The header counts as an entry too, so a size of 1 would mean there are no messages and the
  // loop would check nothing.
  ASSERT_GT(catalogue->size(), 1U) << "a catalogue of no messages";
  // Each original is read by its index and then looked up by its text, so a wrong order or
  // comparison in the search shows up on the real messages.
  for (uint32_t i = 0; i < catalogue->size(); ++i) {
    const std::string_view original = catalogue->Original(i);
    if (original.empty()) continue;
    const char* found = catalogue->Find(original);
    ASSERT_NE(found, nullptr) << original;
    EXPECT_EQ(found, catalogue->Translation(i)) << original;
  }
}

// The programs' folders as laid out under a fresh prefix: bin/kotir beside share/locale, or the
// build tree's kotir beside locale/.
struct LocaleCase {
  const char* what;
  std::vector<const char*> catalogues;  // files made, relative to the prefix
  const char* executable;
  const char* expected;
};

TEST(FindLocaleFolder, PrefersTheInstalledFolderThenTheBuildTrees) {
  const LocaleCase cases[] = {
      {"installed", {"share/locale/ru/LC_MESSAGES/kotir.mo"}, "bin/kotir", "share/locale"},
      {"the build tree", {"build/locale/ru/LC_MESSAGES/kotir.mo"}, "build/kotir", "build/locale"},
      {"both: the installed one",
       {"share/locale/ru/LC_MESSAGES/kotir.mo", "bin/locale/ru/LC_MESSAGES/kotir.mo"},
       "bin/kotir",
       "share/locale"},
      {"another program's catalogue only",
       {"build/locale/ru/LC_MESSAGES/other.mo"},
       "build/kotir",
       "share/locale"},
      {"none: the installed folder", {}, "games/kotir", "share/locale"},
  };
  for (const LocaleCase& c : cases) {
    // A new prefix for each case keeps the files of one case from being found in the next.
    const TempDir prefix("kotir-locale");
    for (const char* file : c.catalogues) {
      fs::create_directories((prefix.path() / file).parent_path());
      // The temporary stream closes at the end of this statement, so the file is complete before
      // the search. Its content is no valid catalogue: the search goes by the file's presence
      // only.
      std::ofstream(prefix.path() / file) << "catalogue";
    }
    EXPECT_EQ(FindLocaleFolder(prefix.path() / c.executable), prefix.path() / c.expected) << c.what;
  }
}

TEST(FindLocaleFolder, TakesOnlyAFileAsTheCatalogue) {
  const TempDir prefix("kotir-locale");
  // This makes a folder with the catalogue's name. It must not count, so the answer falls back to
  // the installed place.
  fs::create_directories(prefix.path() / "build/locale/ru/LC_MESSAGES/kotir.mo");
  EXPECT_EQ(FindLocaleFolder(prefix.path() / "build/kotir"), prefix.path() / "share/locale");
  EXPECT_EQ(FindLocaleFolder({}), fs::path());
}

// Under ctest, LOCPATH names the locales that make_test_locales.sh built for the test.
class RussianLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // These variables take precedence over LANG, so any of them left over from the user's shell
    // could choose another language.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) unsetenv(name);
    setenv("LANG", "ru_RU.UTF-8", 1);
    // The path places the program in the build tree, so that the catalogue of this build is the
    // one found.
    StartMessages(fs::path(KOTIR_BUILD_DIR) / "kotir-replay");
    // With a null second argument setlocale changes nothing and only returns the name of the
    // current locale.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (messages == nullptr || std::strcmp(messages, "ru_RU.UTF-8") != 0) {
      // Without LOCPATH the machine may simply lack the locale, so the tests are skipped. With it
      // set, locales were provided and a missing one is a failure.
      if (std::getenv("LOCPATH") == nullptr) GTEST_SKIP() << "no LOCPATH with a ru_RU.UTF-8";
      FAIL() << "no ru_RU.UTF-8 locale in LOCPATH " << std::getenv("LOCPATH");
    }
  }
};

TEST_F(RussianLocale, TheLibraryTranslatesEveryMessageAsThePageDoes) {
  const std::vector<uint8_t> bytes = ReadBytes(kRussianMo);
  const std::optional<MoCatalogue> catalogue = MoCatalogue::Read(bytes);
  ASSERT_TRUE(catalogue) << kRussianMo;
  for (uint32_t i = 0; i < catalogue->size(); ++i) {
    const std::string original(catalogue->Original(i));
    if (original.empty()) continue;
    // Two independent readers are compared here: the C library's lookup behind Tr and MoCatalogue.
    // A difference would show the user other words in the page than in the program.
    EXPECT_EQ(std::string_view(Tr(original.c_str())), catalogue->Translation(i)) << original;
  }
  EXPECT_STREQ(Tr(""), "") << "the header is no message";
  EXPECT_STREQ(Tr("no such message"), "no such message");
}

// The build's Russian catalogue damaged one way or another, beside a copy of the harness: the
// program takes none of it, and says what it says in the sources' English.
struct CatalogueDamage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> damage;
};

uint32_t MoWord(const std::vector<uint8_t>& bytes, size_t at) {
  // Reads little-endian whatever the machine's own order. There is no bounds check, so the four
  // bytes from `at` on must lie within the vector.
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

void SetMoWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Calls `change` with the byte offset of each translation's (length, offset) pair.
void ForEachTranslation(std::vector<uint8_t>& bytes, const std::function<void(size_t)>& change) {
  // Word 8 of the header is the number of strings and word 16 the offset of the translations'
  // table, whose entries are 8 bytes long.
  const uint32_t count = MoWord(bytes, 8), table = MoWord(bytes, 16);
  for (uint32_t i = 0; i < count; ++i) change(table + size_t{i} * 8);
}

TEST_F(RussianLocale, ADamagedCatalogueBesideTheProgramLeavesItsMessagesInEnglish) {
  const std::vector<uint8_t> good = ReadBytes(kRussianMo);
  ASSERT_GT(good.size(), 28U);
  // The damage below is done through little-endian words; on a big-endian file it would hit the
  // wrong bytes.
  ASSERT_EQ(MoWord(good, 0), 0x950412DEU) << "this machine's msgfmt writes little-endian";
  const CatalogueDamage damages[] = {
      {"string offsets far outside the file",
       [](std::vector<uint8_t>& bytes) {
         const uint32_t count = MoWord(bytes, 8);
         for (const size_t table : {MoWord(bytes, 12), MoWord(bytes, 16)}) {
           // Only the second word of each pair is changed, so the lengths stay valid and the
           // offset alone leads out of the file.
           for (uint32_t i = 0; i < count; ++i) SetMoWord(bytes, table + i * 8 + 4, 0x7FFF0000);
         }
       }},
      {"only its first half", [](std::vector<uint8_t>& bytes) { bytes.resize(bytes.size() / 2); }},
      {"an ESC in every translation",
       [](std::vector<uint8_t>& bytes) {
         ForEachTranslation(bytes, [&bytes](size_t pair) {
           const size_t from = MoWord(bytes, pair + 4), length = MoWord(bytes, pair);
           for (size_t i = from; i < from + length; ++i) {
             // One space becomes an ESC and the length stays the same, so the file keeps its
             // structure and only the text is bad. A translation without a space is left as it
             // was.
             if (bytes[i] == ' ') {
               bytes[i] = 0x1B;
               break;
             }
           }
         });
       }},
  };
  const TempDir prefix("kotir-damaged-mo");
  // The program is copied to a folder of its own, because beside the original it would find the
  // build's undamaged catalogue.
  const fs::path program = prefix.path() / "build" / "kotir-replay";
  fs::create_directories(program.parent_path());
  fs::copy_file(KOTIR_REPLAY, program);
  const fs::path mo = prefix.path() / "build/locale/ru/LC_MESSAGES/kotir.mo";
  // One command prints the usage and the other is refused for an unknown option, so ordinary
  // output and an error message are both covered.
  const std::vector<std::vector<std::string>> commands = {{"--help"}, {"--bogus"}};
  auto run = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::RunChild(argv, prefix.path());
  };
  // Without a catalogue: the English; with the undamaged one: another language.
  std::vector<testing::ChildRun> english;
  // These runs must come before the catalogue is written, since they are the reference for every
  // damaged case.
  for (const auto& args : commands) english.push_back(run(args));
  fs::create_directories(mo.parent_path());
  std::ofstream(mo, std::ios::binary)
      .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
  // Shows that the copied program does look at this file. Otherwise the damaged cases would print
  // English just because no catalogue was ever found.
  ASSERT_NE(run({"--help"}).out, english[0].out) << "the undamaged catalogue is not taken";

  for (const CatalogueDamage& d : damages) {
    std::vector<uint8_t> bytes = good;
    d.damage(bytes);
    // Truncating matters because the cases differ in size: a halved file must not keep the tail of
    // the one before it.
    std::ofstream(mo, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    for (size_t i = 0; i < commands.size(); ++i) {
      const testing::ChildRun got = run(commands[i]);
      const std::string what = std::string(d.what) + ", " + commands[i][0];
      // A signal of 0 means the program ended by itself. A reader that followed a bad offset could
      // be killed here instead of falling back to English.
      EXPECT_EQ(got.signal, 0) << what;
      EXPECT_EQ(got.exit_code, english[i].exit_code) << what;
      EXPECT_EQ(got.out, english[i].out) << what;
      EXPECT_EQ(got.err, english[i].err) << what;
      EXPECT_EQ((got.out + got.err).find('\x1B'), std::string::npos) << what << ": a raw ESC";
    }
  }
}

TEST_F(RussianLocale, ChangesNothingButTheMessages) {
  // A Russian LC_NUMERIC would write 1,50, and a UTF-8 LC_CTYPE change how the C library reads
  // characters.
  char number[16];
  std::snprintf(number, sizeof number, "%.2f", 1.5);
  EXPECT_STREQ(number, "1.50");
  // Output and input of numbers depend on the same category, so the separator, the formatting
  // above and strtod at the end are all checked.
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "C");
  // In the C locale a character is one byte; a UTF-8 LC_CTYPE would raise this value.
  EXPECT_EQ(MB_CUR_MAX, 1U);
  EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
}

}  // namespace
}  // namespace kotir
