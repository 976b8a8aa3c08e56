// Build-time generator of the 8 x 8 code page 866 font: reads a PSF console font (version 1
// or 2, gzip-compressed or not) with a Unicode table and writes the glyph table as C++.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/formats/cp866.h"
#include "base/formats/utf8.h"

namespace {

using Glyph = std::array<uint8_t, 8>;

// Limits the unpacked size, so a small compressed file cannot grow without bound in memory.
constexpr size_t kMaxFontBytes = size_t{16} << 20;

// Each value in glyph_of is an index into glyphs. The readers store all the glyphs before they map
// any code point, so the indices stay in range.
struct Font {
  std::vector<Glyph> glyphs;
  std::map<char32_t, size_t> glyph_of;  // the first glyph the table gives a code point
};

// Thrown by the reading code and by main itself; main prints the message after the font's path and
// returns 1.
struct Failure {
  std::string message;
};

// gzread passes a file that is not compressed through unchanged, so both kinds take this path. The
// handle is closed before each throw that follows the open.
std::vector<uint8_t> ReadGzipped(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw Failure{"cannot open the font file"};
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 4096> chunk;
  int got = 0;
  while ((got = gzread(file, chunk.data(), chunk.size())) > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    if (bytes.size() > kMaxFontBytes) {
      gzclose(file);
      throw Failure{"the file is far too large for a console font"};
    }
  }
  gzclose(file);
  if (got < 0) throw Failure{"the font file cannot be decompressed"};
  return bytes;
}

// Reads four bytes, lowest first, without a bounds check: the caller makes sure that at + 3 is
// inside the data. Widening each byte first keeps the top one from being shifted into the sign of
// an int.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// Only 8 x 8 cells fit the screen's text, so a row is one byte; narrower glyphs sit flush
// left, with the padding bits cleared.
void ReadGlyphs(const std::vector<uint8_t>& b, size_t at, size_t count, size_t glyph_bytes,
                uint32_t width, uint32_t height, Font& font) {
  if (height != 8 || width == 0 || width > 8) {
    throw Failure{"the font's glyphs are " + std::to_string(width) + " x " +
                  std::to_string(height) + " pixels, not 8 x 8"};
  }
  // The order matters: glyph_bytes is known to be non-zero before the division, and at to be
  // within the file before the subtraction. Dividing, rather than multiplying count by
  // glyph_bytes, means that a huge count cannot overflow and pass.
  if (glyph_bytes < 8 || at > b.size() || count > (b.size() - at) / glyph_bytes) {
    throw Failure{"the file ends inside the glyphs"};
  }
  // Keeps the leftmost width bits: a width of 6 gives 0xFC, a width of 8 gives 0xFF.
  const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - width));
  for (size_t g = 0; g < count; ++g) {
    Glyph glyph{};
    for (size_t row = 0; row < 8; ++row) {
      glyph[row] = b[at + g * glyph_bytes + row] & mask;
    }
    font.glyphs.push_back(glyph);
  }
}

// emplace leaves an existing entry alone, so when several glyphs claim a code point the
// lowest-numbered one keeps it.
void Map(Font& font, char32_t code_point, size_t glyph) {
  font.glyph_of.emplace(code_point, glyph);
}

// Version 1: 16-bit code points per glyph, 0xFFFE opens the glyph's sequences, 0xFFFF ends it.
void ReadPsf1(const std::vector<uint8_t>& b, Font& font) {
  constexpr uint8_t kMode512 = 0x01, kModeHasTab = 0x02, kModeHasSeq = 0x04;
  const uint8_t mode = b[2];
  const size_t height = b[3];
  const size_t count = (mode & kMode512) != 0 ? 512 : 256;
  // The header has no width, as version 1 glyphs are 8 pixels wide, so a glyph's height is also
  // its size in bytes.
  ReadGlyphs(b, 4, count, height, 8, static_cast<uint32_t>(height), font);
  if ((mode & (kModeHasTab | kModeHasSeq)) == 0) throw Failure{"the font has no Unicode table"};
  // The table follows the glyphs directly: 256 glyphs of 8 bytes put it at 4 + 2048 = 2052.
  size_t at = 4 + count * height;
  for (size_t g = 0; g < count; ++g) {
    bool in_sequences = false;
    for (;;) {
      if (at + 2 > b.size()) throw Failure{"the file ends inside the Unicode table"};
      // Low byte first: 0x10 0x04 is U+0410.
      const char32_t u = b[at] | char32_t{b[at + 1]} << 8;
      at += 2;
      if (u == 0xFFFF) break;
      // Set before the test below, so the marker itself is not mapped either. Sequences combine
      // several code points into one glyph and are skipped up to the end mark, since the lookup is
      // by single code points.
      if (u == 0xFFFE) in_sequences = true;
      if (!in_sequences) Map(font, u, g);
    }
  }
}

// Version 2: UTF-8 per glyph, 0xFE opens the glyph's sequences, 0xFF ends it.
void ReadPsf2(const std::vector<uint8_t>& b, Font& font) {
  constexpr size_t kHeaderBytes = 32;
  constexpr uint32_t kHasUnicodeTable = 0x01;
  if (b.size() < kHeaderBytes) throw Failure{"the file ends inside the header"};
  const uint32_t header_size = Le32(b, 8), flags = Le32(b, 12), count = Le32(b, 16),
                 glyph_bytes = Le32(b, 20), height = Le32(b, 24), width = Le32(b, 28);
  // Glyphs start at header_size, which may exceed the 32 bytes read here but never the file.
  if (header_size < kHeaderBytes || header_size > b.size()) throw Failure{"a damaged header"};
  // Each row is padded to whole bytes, so an 8 x 8 glyph must take 8 * ((8 + 7) / 8) = 8 bytes.
  if (glyph_bytes != height * ((width + 7) / 8)) throw Failure{"a damaged header"};
  ReadGlyphs(b, header_size, count, glyph_bytes, width, height, font);
  if ((flags & kHasUnicodeTable) == 0) throw Failure{"the font has no Unicode table"};
  size_t at = header_size + size_t{count} * glyph_bytes;
  for (size_t g = 0; g < count; ++g) {
    bool in_sequences = false;
    for (;;) {
      if (at >= b.size()) throw Failure{"the file ends inside the Unicode table"};
      // Neither 0xFF nor 0xFE can occur in UTF-8, so the markers are recognised before anything is
      // decoded.
      if (b[at] == 0xFF) {
        ++at;
        break;
      }
      if (b[at] == 0xFE) {
        ++at;
        in_sequences = true;
        continue;
      }
      const kotir::Utf8Char u = kotir::DecodeUtf8(
          std::string_view(reinterpret_cast<const char*>(b.data()) + at, b.size() - at));
      if (!u.code_point) throw Failure{"a malformed character in the Unicode table"};
      at += u.length;
      if (!in_sequences) Map(font, *u.code_point, g);
    }
  }
}

// Tells the versions apart by their opening bytes. The length test comes first, and its four bytes
// are all that ReadPsf1 reads unchecked; ReadPsf2 tests for its longer header itself.
Font ReadFont(const std::string& path) {
  const std::vector<uint8_t> b = ReadGzipped(path);
  Font font;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    ReadPsf1(b, font);
  } else if (b.size() >= 4 && b[0] == 0x72 && b[1] == 0xB5 && b[2] == 0x4A && b[3] == 0x86) {
    ReadPsf2(b, font);
  } else {
    throw Failure{"not a PSF console font"};
  }
  return font;
}

// What a PC shows for the control bytes 0x01..0x1F; each entry lists the code points that
// may stand for the symbol, the usual one first.
const std::array<std::vector<char32_t>, 32> kControlSymbols = {{
    {},
    {0x263A},          // ☺
    {0x263B},          // ☻
    {0x2665},          // ♥
    {0x2666},          // ♦
    {0x2663},          // ♣
    {0x2660},          // ♠
    {0x2022},          // •
    {0x25D8},          // ◘
    {0x25CB},          // ○
    {0x25D9},          // ◙
    {0x2642},          // ♂
    {0x2640},          // ♀
    {0x266A},          // ♪
    {0x266B},          // ♫
    {0x263C},          // ☼
    {0x25BA, 0x25B6},  // ►
    {0x25C4, 0x25C0},  // ◄
    {0x2195},          // ↕
    {0x203C},          // ‼
    {0x00B6},          // ¶
    {0x00A7},          // §
    {0x25AC},          // ▬
    {0x21A8},          // ↨
    {0x2191},          // ↑
    {0x2193},          // ↓
    {0x2192},          // →
    {0x2190},          // ←
    {0x221F},          // ∟
    {0x2194},          // ↔
    {0x25B2},          // ▲
    {0x25BC},          // ▼
}};
constexpr char32_t kHouse = 0x2302;  // ⌂, shown for 0x7F

// An empty list leaves the byte's glyph blank. The bytes below 0x20 and 0x7F are handled before
// the code page conversion because here they stand for symbols, not control codes.
std::vector<char32_t> CandidatesFor(int byte) {
  if (byte == 0x00 || byte == 0x20) return {};  // always blank
  if (byte < 0x20) return kControlSymbols[byte];
  if (byte == 0x7F) return {kHouse};
  return {kotir::Cp866ToUnicode(static_cast<uint8_t>(byte))};
}

// Printable ASCII, the Russian letters with Ё and ё, the horizontal line (196) and the full block
// (219). The font may lack any other character, which then comes out blank without an error.
bool Required(int byte) {
  const char32_t u = kotir::Cp866ToUnicode(static_cast<uint8_t>(byte));
  return (byte > 0x20 && byte < 0x7F) || (u >= 0x0410 && u <= 0x044F) || u == 0x0401 ||
         u == 0x0451 || byte == 196 || byte == 219;
}

// Pads with zeros to at least the given digits and does not cut longer values: 5 with two digits
// gives 05.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Writes one row per byte in ascending order, so the byte is the index into the table. Gaps are
// collected in missing instead of thrown, so that one run reports them all.
std::string Generate(const Font& font, const std::string& font_path,
                     std::vector<std::string>& missing) {
  std::ostringstream out;
  out << "// Generated at build time by psf2cp866; not to be edited. Font:\n// " << font_path
      << "\n"
      << "#include \"base/formats/font8x8.h\"\n\n"
      << "namespace kotir {\n\n"
      << "const std::array<std::array<uint8_t, 8>, 256> kFont8x8 = {{\n";
  for (int byte = 0; byte < 256; ++byte) {
    Glyph glyph{};
    bool found = false;
    // The first candidate the font has wins: byte 0x10 takes U+25BA and falls back to U+25B6 only
    // without it.
    for (char32_t u : CandidatesFor(byte)) {
      const auto it = font.glyph_of.find(u);
      if (it != font.glyph_of.end()) {
        glyph = font.glyphs[it->second];
        found = true;
        break;
      }
    }
    const bool blank = glyph == Glyph{};
    // A required character whose glyph is present but empty counts as missing too, as it would be
    // invisible on the screen.
    if (Required(byte) && (!found || blank)) {
      missing.push_back(Hex(byte, 2) + " (U+" +
                        Hex(kotir::Cp866ToUnicode(static_cast<uint8_t>(byte)), 4) + ")");
    }
    out << "    {{";
    for (size_t row = 0; row < 8; ++row)
      out << (row == 0 ? "" : ", ") << "0x" << Hex(glyph[row], 2);
    out << "}},  // 0x" << Hex(byte, 2) << "\n";
  }
  out << "}};\n\n}  // namespace kotir\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: psf2cp866 <font.psf[.gz]> <out.cpp>\n");
    return 2;
  }
  const std::string font_path = argv[1], out_path = argv[2];
  std::string source;
  // The whole source is built before the output is opened, so a bad font leaves an existing file
  // untouched.
  try {
    const Font font = ReadFont(font_path);
    std::vector<std::string> missing;
    source = Generate(font, font_path, missing);
    if (!missing.empty()) {
      std::string list;
      for (const std::string& m : missing) list += "\n  " + m;
      throw Failure{"the font lacks characters the game shows (CP866 byte, Unicode):" + list};
    }
  } catch (const Failure& failure) {
    std::fprintf(stderr, "psf2cp866: %s: %s\n", font_path.c_str(), failure.message.c_str());
    return 1;
  }
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  out << source;
  out.close();
  if (!out) {
    std::fprintf(stderr, "psf2cp866: %s: cannot write the font table\n", out_path.c_str());
    // Removes a partly written table, so that a later build step does not take it for a finished
    // one.
    std::remove(out_path.c_str());
    return 1;
  }
  return 0;
}
