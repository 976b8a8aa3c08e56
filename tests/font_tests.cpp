// The code page 866 font: the generated glyph table, and the generator run on small fonts
// made up here, in both PSF versions.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/formats/cp866.h"
#include "base/formats/font8x8.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

using Glyph = std::array<uint8_t, 8>;

bool Blank(const Glyph& g) { return g == Glyph{}; }

std::string Cyrillic(const char* utf8) { return Cp866(utf8); }

// One byte per letter once converted, 66 in all, so each byte serves directly as an index into
// kFont8x8.
const std::string kAllCyrillic =
    Cyrillic("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюяЁё");

TEST(FontTable, EveryCharacterTheGameWritesHasPixels) {
  for (int c = 0x21; c < 0x7F; ++c) EXPECT_FALSE(Blank(kFont8x8[c])) << "ASCII " << c;
  // The loop variable is unsigned because these bytes lie above 0x7F; a signed char would turn
  // them into negative indexes.
  for (unsigned char c : kAllCyrillic) EXPECT_FALSE(Blank(kFont8x8[c])) << "CP866 " << int{c};
  EXPECT_TRUE(Blank(kFont8x8[0x00]));
  EXPECT_TRUE(Blank(kFont8x8[0x20]));
}

TEST(FontTable, TheFullBlockAndTheBoxLineHaveTheirShapes) {
  EXPECT_EQ(kFont8x8[219], (Glyph{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

  // 196: one band of whole rows across the cell, nothing else.
  const Glyph& line = kFont8x8[196];
  // The first and last full rows of the band; -1 means none was found yet.
  int first = -1, last = -1;
  for (int row = 0; row < 8; ++row) {
    ASSERT_TRUE(line[row] == 0x00 || line[row] == 0xFF) << "row " << row;
    if (line[row] == 0xFF) {
      if (first < 0) first = row;
      last = row;
    }
  }
  // Must stop the test here: with no full row, first would still be -1 and the loop below would
  // index row -1.
  ASSERT_GE(first, 0);
  // A blank row between first and last would mean two separate lines, so every row in between has
  // to be full. The limit after it allows at most three rows.
  for (int row = first; row <= last; ++row) EXPECT_EQ(line[row], 0xFF) << "row " << row;
  EXPECT_LE(last - first, 2) << "a line, not a bar";
}

TEST(FontTable, CyrillicLettersAreTheirOwnGlyphs) {
  for (size_t i = 0; i < kAllCyrillic.size(); ++i) {
    for (size_t j = i + 1; j < kAllCyrillic.size(); ++j) {
      // Starting j at i + 1 compares each pair once and never a letter with itself. The casts keep
      // the bytes from becoming negative indexes.
      EXPECT_NE(kFont8x8[static_cast<uint8_t>(kAllCyrillic[i])],
                kFont8x8[static_cast<uint8_t>(kAllCyrillic[j])])
          << Utf8FromCp866(kAllCyrillic.substr(i, 1)) << " "
          << Utf8FromCp866(kAllCyrillic.substr(j, 1));
    }
  }
  // Letters with no Latin look-alike must not have come from a Latin glyph.
  const std::string unlike_latin = Cyrillic("БГДЖЗИЙЛПФЦЧШЩЪЫЬЭЮЯбгджзийлпфцчшщъыьэюя");
  for (unsigned char c : unlike_latin) {
    for (int latin = 'A'; latin <= 'z'; ++latin) {
      // Skips the six signs between Z and a, which are not letters.
      if (latin > 'Z' && latin < 'a') continue;
      EXPECT_NE(kFont8x8[c], kFont8x8[latin]) << Utf8FromCp866(std::string(1, static_cast<char>(c)))
                                              << " looks like " << static_cast<char>(latin);
    }
  }
}

// Some console fonts fill letter slots with box-drawing shapes (the 256-glyph CyrSlav font
// does so for Г and П); such a font cannot write the game's texts.
TEST(FontTable, CyrillicLettersStandOnTheBaselineAndAreNoBoxPieces) {
  // The lowest row where H has ink: each inked row overwrites the one before, so the last one
  // stays.
  int baseline = -1;
  for (int row = 0; row < 8; ++row) {
    if (kFont8x8['H'][row] != 0) baseline = row;
  }
  ASSERT_GE(baseline, 0);
  for (unsigned char c : kAllCyrillic) {
    const std::string letter = Utf8FromCp866(std::string(1, static_cast<char>(c)));
    // Only asks for ink on the baseline row, so letters with a tail below it pass too.
    EXPECT_NE(kFont8x8[c][baseline], 0) << letter;
    // The block 0xB0 to 0xDF holds the shades, lines and blocks of code page 866; it sits between
    // the small letters п (0xAF) and р (0xE0).
    for (int box = 0xB0; box <= 0xDF; ++box) {
      EXPECT_NE(kFont8x8[c], kFont8x8[box]) << letter << " drawn as CP866 " << box;
    }
  }
}

// Small fonts written here, to run the generator on.
struct FontGlyph {
  std::vector<char32_t> code_points;
  std::vector<std::vector<char32_t>> sequences;  // combining sequences the glyph also shows
  Glyph rows{};
};

// Low byte first, as PSF stores its numbers: 0x0416 becomes 16 04. Bits above the sixteenth are
// dropped.
void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

// Writes one to three bytes, so the code point must be below 0x10000. For example U+0416 gives D0
// 96 and U+2500 gives E2 94 80.
void PutUtf8(std::vector<uint8_t>& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<uint8_t>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<uint8_t>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<uint8_t>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  }
}

// Builds a PSF1 file: two magic bytes, the mode, the glyph height, the bitmaps, then the Unicode
// table. Without the 512-glyph mode bit the format implies 256 glyphs, so the list is taken by
// value and padded with blank glyphs that have no code points. Mode 0x02 announces the table; mode
// 0 leaves it out.
std::vector<uint8_t> Psf1(std::vector<FontGlyph> glyphs, uint8_t mode = 0x02) {
  glyphs.resize(256);
  std::vector<uint8_t> out = {0x36, 0x04, mode, 8};
  for (const FontGlyph& g : glyphs) out.insert(out.end(), g.rows.begin(), g.rows.end());
  if (mode == 0) return out;
  for (const FontGlyph& g : glyphs) {
    for (char32_t cp : g.code_points) PutLe16(out, cp);
    for (const auto& sequence : g.sequences) {
      // 0xFFFE opens a combining sequence and 0xFFFF closes the glyph's entry, so single code
      // points must come before the sequences.
      PutLe16(out, 0xFFFE);
      for (char32_t cp : sequence) PutLe16(out, cp);
    }
    PutLe16(out, 0xFFFF);
  }
  return out;
}

// Builds a PSF2 file with a 32-byte header: the magic, then version, header size, flags (1 means a
// Unicode table follows), glyph count, bytes per glyph, height and width. Height is written twice
// because a row 8 pixels wide takes one byte, which makes bytes per glyph equal to the height.
std::vector<uint8_t> Psf2(const std::vector<FontGlyph>& glyphs, uint32_t height = 8) {
  std::vector<uint8_t> out = {0x72, 0xB5, 0x4A, 0x86};
  for (uint32_t v : {0u, 32u, 1u, static_cast<uint32_t>(glyphs.size()), height, height, 8u}) {
    PutLe32(out, v);
  }
  for (const FontGlyph& g : glyphs) {
    // The modulo repeats the eight rows when a taller font is asked for, so height 16 still gives
    // a well-formed file.
    for (uint32_t row = 0; row < height; ++row) out.push_back(g.rows[row % 8]);
  }
  for (const FontGlyph& g : glyphs) {
    for (char32_t cp : g.code_points) PutUtf8(out, cp);
    for (const auto& sequence : g.sequences) {
      // 0xFE and 0xFF never occur in UTF-8, which lets them mark a sequence and the end of an
      // entry.
      out.push_back(0xFE);
      for (char32_t cp : sequence) PutUtf8(out, cp);
    }
    out.push_back(0xFF);
  }
  return out;
}

// A font with every character the generator insists on, each glyph unlike all others,
// and a few of the PC symbols.
std::vector<FontGlyph> CompleteFont() {
  std::vector<char32_t> cps;
  for (char32_t c = 0x20; c < 0x7F; ++c) cps.push_back(c);
  for (char32_t c = 0x0410; c <= 0x044F; ++c) {
    // П is held back here because it gets the shared glyph added below.
    if (c != 0x041F) cps.push_back(c);
  }
  for (char32_t c : {0x0401, 0x0451, 0x2500, 0x2588, 0x263A, 0x25B6, 0x2302, 0x0000}) {
    cps.push_back(c);
  }
  std::vector<FontGlyph> glyphs;
  for (size_t i = 0; i < cps.size(); ++i) {
    // The 0xFF row keeps even glyph 0 from being blank, and the next two rows hold the index, so
    // no two glyphs match. Space therefore has ink too, which shows whether the generator blanks
    // it by itself.
    glyphs.push_back({{cps[i]}, {}, {0xFF, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)}});
  }
  // One glyph for two code points, as a real font shares П with the Greek capital pi.
  glyphs.push_back({{0x03A0, 0x041F}, {}, {0x81, 0x42, 0x24, 0x18}});
  // A sequence names a letter that has a glyph of its own further on; it must not count.
  glyphs[0x41 - 0x20].sequences.push_back({0x0411, 0x0301});
  return glyphs;
}

// The expected answers, built from single code points only; sequences are left out on purpose.
// emplace keeps the first glyph if a code point comes up twice.
std::map<char32_t, Glyph> ByCodePoint(const std::vector<FontGlyph>& glyphs) {
  std::map<char32_t, Glyph> by;
  for (const FontGlyph& g : glyphs) {
    for (char32_t cp : g.code_points) by.emplace(cp, g.rows);
  }
  return by;
}

struct ToolRun {
  int status = -1;  // the exit code; -1 when the tool did not exit by itself
  std::string errors;
  bool wrote = false;
  std::vector<Glyph> table;  // the 256 glyphs of the written file, in order
};

class Generator : public ::testing::Test {
 protected:
  // The stream is a temporary, closed at the end of its statement, so the bytes are on disk before
  // the path is handed to the tool. An earlier file of the same name is replaced.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Runs the generator on `arguments` and the output file; its status is its exit code.
  ToolRun Run(std::vector<std::string> arguments) {
    const std::filesystem::path out = dir_ / "font8x8.cpp";
    // Tests call this several times in one directory; without the removal, a table left by an
    // earlier run would make a refusal look like a written file.
    std::filesystem::remove(out);
    arguments.insert(arguments.begin(), KOTIR_BUILD_DIR "/psf2cp866");
    arguments.push_back(out.string());
    const testing::ChildRun child = testing::RunChild(arguments, dir_);
    ToolRun run;
    run.status = child.exit_code;
    run.errors = child.err;
    run.wrote = std::filesystem::exists(out);
    std::ifstream source(out);
    std::string line;
    while (std::getline(source, line)) {
      unsigned r[8];
      // Only lines with eight hex numbers in braces count as glyphs; other lines of the source are
      // skipped. If no file was written, the loop ends at once and the table stays empty.
      if (std::sscanf(line.c_str(), " {{0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x}}", &r[0],
                      &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7]) == 8) {
        Glyph g;
        for (int i = 0; i < 8; ++i) g[i] = static_cast<uint8_t>(r[i]);
        run.table.push_back(g);
      }
    }
    return run;
  }

  ToolRun RunOn(const std::string& font_path) { return Run({font_path}); }

  // Has to be declared before dir_, which is initialized from it and refers to its path.
  const testing::TempDir temp_{"kotir-psf2cp866"};
  const std::filesystem::path& dir_ = temp_.path();
};

TEST_F(Generator, MapsEveryCodePageByteThroughTheUnicodeTable) {
  const std::vector<FontGlyph> glyphs = CompleteFont();
  const std::map<char32_t, Glyph> by = ByCodePoint(glyphs);
  for (const auto& [version, path] : {std::pair{"PSF1", Write("v1.psf", Psf1(glyphs))},
                                      {"PSF2", Write("v2.psf", Psf2(glyphs))}}) {
    const ToolRun run = RunOn(path);
    ASSERT_EQ(run.status, 0) << version << ": " << run.errors;
    // Stops before the lookups below, which index the table with all 256 byte values.
    ASSERT_EQ(run.table.size(), 256u) << version;
    for (int byte = 0; byte < 256; ++byte) {
      char32_t cp = Cp866ToUnicode(static_cast<uint8_t>(byte));
      if (byte == 0x01) cp = 0x263A;  // ☺
      if (byte == 0x10) cp = 0x25B6;  // ►, through its other code point
      if (byte == 0x7F) cp = 0x2302;  // ⌂
      const auto it = by.find(cp);
      // Bytes 0x00 and 0x20 must come out blank although the font draws both: U+0000, for
      // instance, has the rows FF A5 00. Characters the font lacks are blank as well, since the
      // generator insists only on some of them.
      const bool blank =
          byte == 0x00 || byte == 0x20 || (byte < 0x20 && cp == char32_t(byte)) || it == by.end();
      EXPECT_EQ(run.table[byte], blank ? Glyph{} : it->second) << version << " byte " << byte;
    }
    EXPECT_EQ(run.table[0x8F], (Glyph{0x81, 0x42, 0x24, 0x18})) << "П from a shared glyph";
    EXPECT_NE(run.table[0x81], run.table[0x41]) << "Б not taken from a sequence";
  }
}

TEST_F(Generator, RefusesFontsItCannotUseWithAMessage) {
  // Removes only the mapping; the bitmap stays in the font, so the refusal must come from the
  // Unicode table.
  auto without = [](char32_t gone) {
    std::vector<FontGlyph> glyphs = CompleteFont();
    for (FontGlyph& g : glyphs) std::erase(g.code_points, gone);
    return glyphs;
  };
  std::vector<FontGlyph> blank_x = CompleteFont();
  // Keeps the code point but clears the pixels: being listed in the table is not enough. The
  // glyphs start at the space, so x is number 88.
  blank_x['x' - 0x20].rows = {};
  std::vector<uint8_t> cut = Psf2(CompleteFont());
  // The last four entries take 4, 4, 2 and 5 bytes, and the one before them loses its closing
  // 0xFF. The file thus ends right after the three bytes of U+2588, within the Unicode table.
  cut.resize(cut.size() - 20);

  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* message;
  } cases[] = {
      {"a Cyrillic capital missing", Psf1(without(0x0416)), "86 (U+0416)"},
      {"a small letter missing", Psf2(without(0x0451)), "F1 (U+0451)"},
      {"the box line missing", Psf1(without(0x2500)), "C4 (U+2500)"},
      {"the full block missing", Psf2(without(0x2588)), "DB (U+2588)"},
      {"a blank glyph for x", Psf1(blank_x), "78 (U+0078)"},
      {"an ASCII sign missing", Psf2(without(U'~')), "7E (U+007E)"},
      {"no Unicode table", Psf1(CompleteFont(), 0x00), "no Unicode table"},
      {"glyphs 16 rows high", Psf2(CompleteFont(), 16), "not 8 x 8"},
      {"the table cut short", cut, "ends inside"},
      {"not a font", {'P', 'K', 3, 4, 0, 0, 0, 0}, "not a PSF"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunOn(Write("font.psf", c.file));
    EXPECT_GT(run.status, 0) << c.what;  // refused, not crashed
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.what << ": " << run.errors;
    EXPECT_FALSE(run.wrote) << c.what;
  }

  const ToolRun absent = RunOn((dir_ / "no-such-font.psf.gz").string());
  EXPECT_GT(absent.status, 0);
  EXPECT_NE(absent.errors.find("cannot open"), std::string::npos) << absent.errors;
  // With no font given, the tool receives the output path alone and has to answer with its usage
  // text.
  const ToolRun usage = Run({});
  EXPECT_GT(usage.status, 0);
  EXPECT_NE(usage.errors.find("usage"), std::string::npos) << usage.errors;
}

}  // namespace
}  // namespace kotir
