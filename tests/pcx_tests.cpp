// The PCX codec on made and damaged files, and the picture kit driven on the in-memory device.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/formats/pcx_format.h"
#include "machine/kits/pcx_kit.h"
#include "machine/seam/platform.h"
#include "support/temp_dir.h"
#include "support/test_device.h"

namespace kotir {

// Outside the unnamed namespace, where a failed check on a status finds it by its type.
void PrintTo(PcxStatus status, std::ostream* os) {
  // The switch has no default: a value outside the three names falls through to the last line,
  // which prints it as a number.
  switch (status) {
    case PcxStatus::Ok:
      *os << "Ok";
      return;
    case PcxStatus::Format:
      *os << "Format";
      return;
    case PcxStatus::Unsupported:
      *os << "Unsupported";
      return;
  }
  *os << "PcxStatus " << static_cast<int>(status);
}

namespace {

using Bytes = std::vector<uint8_t>;
using testing::RunOnDevice;
using testing::TestDevice;

// Noise gives random colours 0 to 15, with few repeats for the encoder to pack. Solid gives colour
// 15, which sets the bit in all four planes. Stripes gives bars five pixels wide.
enum class Pattern { Noise, Solid, Stripes };

// The same arguments always give the same picture, because the generator is seeded here and used
// in a fixed order: first the palette, then the pixels. Adding a draw before the pixel loop would
// change every Noise picture.
PcxPicture MakePicture(int width, int height, Pattern pattern, uint32_t seed) {
  std::mt19937 random(seed);
  PcxPicture picture;
  picture.width = width;
  picture.height = height;
  for (Rgb& c : picture.palette) {
    c = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
         static_cast<uint8_t>(random())};
  }
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    switch (pattern) {
      case Pattern::Noise:
        picture.pixels[i] = random() % 16;
        break;
      case Pattern::Solid:
        picture.pixels[i] = 15;
        break;
      case Pattern::Stripes:
        // Colours repeat after 16 bars, that is 80 pixels. In a picture 1000 wide, x = 7 gives 7 /
        // 5 = 1 and x = 83 gives 16 % 16 = 0. Taking i modulo the width starts each line again at
        // colour 0.
        picture.pixels[i] = (i % width) / 5 % 16;
        break;
    }
  }
  return picture;
}

// Words are stored low byte first: 0x80 followed by 0x02 reads as 0x80 | 0x200 = 640. Nothing
// checks the length, so the file must reach at least to at + 1.
int Word(const Bytes& file, size_t at) { return file[at] | file[at + 1] << 8; }
// The casts keep 8 bits each, so values up to 0xFFFF fit: 4096 is stored as 0x00, 0x10.
void SetWord(Bytes& file, size_t at, int value) {
  file[at] = static_cast<uint8_t>(value);
  file[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A header for hand-made files; the palette holds colour i as (i, 2i, 3i) * 5.
Bytes Header(int bits, int planes, int x_min, int y_min, int x_max, int y_max, int bytes_per_line) {
  // Bytes that are not set below stay zero. The window's corners are inclusive, so x_min 0 with
  // x_max 7 makes a picture 8 wide. The values are not checked, which lets tests build headers
  // that must be refused.
  Bytes file(kPcxHeaderBytes, 0);
  file[0] = 10;
  file[1] = 5;
  file[2] = 1;
  file[3] = static_cast<uint8_t>(bits);
  SetWord(file, 4, x_min);
  SetWord(file, 6, y_min);
  SetWord(file, 8, x_max);
  SetWord(file, 10, y_max);
  for (int i = 0; i < 16; ++i) {
    // The largest value is 5 * 15 * 3 = 225, so no palette entry wraps around in its byte.
    for (int c = 0; c < 3; ++c) file[16 + 3 * i + c] = static_cast<uint8_t>(5 * i * (c + 1));
  }
  file[65] = static_cast<uint8_t>(planes);
  SetWord(file, 66, bytes_per_line);
  return file;
}

void ExpectSamePicture(const PcxPicture& got, const PcxPicture& want) {
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  EXPECT_EQ(got.palette, want.palette);
  EXPECT_EQ(got.pixels, want.pixels);
}

// The widths fall on, just below and just above whole bytes of eight pixels, where padding and the
// last partial byte matter. The solid line of 513 pixels needs at least 65 bytes a plane, more
// than one run of 63 can hold.
TEST(PcxCodec, RoundTripKeepsPixelsAndPaletteAtEveryWidth) {
  const struct {
    int width, height;
    Pattern pattern;
  } kCases[] = {
      {1, 1, Pattern::Noise},      {7, 3, Pattern::Noise},     {8, 1, Pattern::Noise},
      {9, 4, Pattern::Noise},      {15, 2, Pattern::Stripes},  {16, 16, Pattern::Noise},
      {17, 5, Pattern::Solid},     {63, 7, Pattern::Noise},    {513, 3, Pattern::Solid},
      {1000, 2, Pattern::Stripes}, {640, 480, Pattern::Noise}, {3, 300, Pattern::Noise},
  };
  // Each case takes the next seed, so no two share a palette or noise. The order of the table
  // therefore decides which picture a case gets.
  uint32_t seed = 1;
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const PcxPicture picture = MakePicture(c.width, c.height, c.pattern, seed++);
    const Bytes file = EncodePcx(picture);
    ASSERT_GE(file.size(), kPcxHeaderBytes);
    EXPECT_EQ(file[0], 10);
    EXPECT_EQ(file[1], 5);   // version
    EXPECT_EQ(file[2], 1);   // RLE
    EXPECT_EQ(file[3], 1);   // bits per pixel
    EXPECT_EQ(file[65], 4);  // planes
    // A plane's line is padded to an even length. Width 17 needs (17 + 7) / 8 = 3 bytes, so the
    // encoder has to write at least 4.
    EXPECT_EQ(Word(file, 66) % 2, 0);
    EXPECT_GE(Word(file, 66), (c.width + 7) / 8);
    EXPECT_EQ(Word(file, 8) - Word(file, 4) + 1, c.width);
    EXPECT_EQ(Word(file, 10) - Word(file, 6) + 1, c.height);

    PcxPicture decoded;
    ASSERT_EQ(DecodePcx(file, decoded), PcxStatus::Ok);
    ExpectSamePicture(decoded, picture);
  }
}

// The limit holds only if runs continue from one plane into the next. A line of 320 equal bytes
// then takes 6 runs, or 12 bytes. Runs that restarted at each plane would need 2 for every 80
// bytes, 16 bytes a line, and the strict comparison would fail.
TEST(PcxCodec, UniformLinesAreCompressed) {
  const Bytes file = EncodePcx(MakePicture(640, 480, Pattern::Solid, 1));
  // 320 bytes a line uncompressed; runs of at most 63 need 2 bytes each.
  EXPECT_LT(file.size(), kPcxHeaderBytes + size_t{480} * 16);
}

TEST(PcxCodec, BytesAfterThePictureAreIgnored) {
  const PcxPicture picture = MakePicture(21, 6, Pattern::Noise, 3);
  Bytes file = EncodePcx(picture);
  // Some writers append a 256-colour palette behind the image data.
  file.push_back(0x0C);
  // 0xC7 has its two top bits set, so a decoder that read on past the last line would take these
  // bytes for run counts.
  file.insert(file.end(), 768, 0xC7);
  PcxPicture decoded;
  ASSERT_EQ(DecodePcx(file, decoded), PcxStatus::Ok);
  ExpectSamePicture(decoded, picture);
}

TEST(PcxCodec, EncoderRefusesPicturesItCannotWrite) {
  // The sizes with a zero or negative side come with no pixels, so the side itself must cause the
  // refusal. 4 x 4 is one pixel short of 16. 4097 x 1 has the right number of pixels and fails
  // only for its width.
  const struct {
    int width, height;
    size_t pixels;
  } kCases[] = {{0, 5, 0}, {5, 0, 0}, {-3, 2, 0}, {4, 4, 15}, {4097, 1, 4097}};
  for (const auto& c : kCases) {
    PcxPicture picture;
    picture.width = c.width;
    picture.height = c.height;
    picture.pixels.resize(c.pixels);
    EXPECT_TRUE(EncodePcx(picture).empty()) << c.width << " x " << c.height;
  }
}

TEST(PcxCodec, DecodesOnePlaneOfFourBitsInAWindow) {
  // 3 x 3 pixels at (2, 3)..(4, 5), two pixels a byte, high nibble first, one byte of padding.
  Bytes file = Header(4, 1, 2, 3, 4, 5, 3);
  const Bytes data = {
      0x12, 0x30, 0x99,  // 1 2 3, padding
      0xC2, 0xAB, 0x00,  // a run of two bytes: A B A, then padding
      0xC1, 0xF5, 0x0E,  // a byte above 0xBF as a run of one: F 5 0
      0xC0, 0x77, 0x44,  // a run of nothing, then padding
  };
  // Unpacked, the three lines are 12 30 99, AB AB 00 and F5 0E 44. At a width of 3, only the first
  // three nibbles of each line are pixels. The run of nothing uses up its value byte 0x77 but
  // yields no output, so 0x44 is the last padding byte.
  file.insert(file.end(), data.begin(), data.end());

  PcxPicture picture;
  ASSERT_EQ(DecodePcx(file, picture), PcxStatus::Ok);
  // The corners are inclusive: 4 - 2 + 1 = 3 columns, and 5 - 3 + 1 = 3 rows.
  EXPECT_EQ(picture.width, 3);
  EXPECT_EQ(picture.height, 3);
  EXPECT_EQ(picture.pixels, (Bytes{1, 2, 3, 0xA, 0xB, 0xA, 0xF, 5, 0}));
  EXPECT_EQ(picture.palette[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(picture.palette[7], (Rgb{35, 70, 105}));
  EXPECT_EQ(picture.palette[15], (Rgb{75, 150, 225}));
}

TEST(PcxCodec, AcceptsARunAcrossTheEndOfAScanLine) {
  // 8 x 2 pixels in 4 planes of 2 bytes (one of padding): 8 bytes a scan line.
  Bytes file = Header(1, 4, 0, 0, 7, 1, 2);
  const Bytes data = {
      0xC1, 0xFF, 0x00, 0x0F,  // line 0: plane 0 all set, plane 1 the right half
      0xC9, 0x00,              // 5 zeros to the end of line 0 and 4 into line 1
      0xC1, 0xF0, 0x00,        // line 1: plane 2 the left half
      0xC1, 0xF0, 0x00,        // plane 3 the left half
  };
  file.insert(file.end(), data.begin(), data.end());

  PcxPicture picture;
  ASSERT_EQ(DecodePcx(file, picture), PcxStatus::Ok);
  EXPECT_EQ(picture.pixels, (Bytes{1, 1, 1, 1, 3, 3, 3, 3, 12, 12, 12, 12, 0, 0, 0, 0}));
}

// The fixed seed makes every call return the same bytes, so each damage below starts from an
// identical file.
Bytes GoodFile() { return EncodePcx(MakePicture(20, 6, Pattern::Noise, 11)); }

TEST(PcxCodec, DamagedFilesAreRefused) {
  using F = PcxStatus;
  // Each damage changes as little as it can, so that one rule decides the result. The good picture
  // is 20 x 6: 2 bytes per line hold only 16 pixels, and an Xmin of 20 lies just past the last
  // column, 19.
  const struct {
    const char* name;
    std::function<void(Bytes&)> damage;
    // Format stands for a file that contradicts itself or ends too soon, Unsupported for a layout
    // or size that is not decoded. 4096 x 4096 is still within the size limit, so that case ends
    // in Format for its missing data, while a height of 4097 is Unsupported.
    PcxStatus status;
  } kCases[] = {
      {"empty file", [](Bytes& f) { f.clear(); }, F::Format},
      {"header cut short", [](Bytes& f) { f.resize(kPcxHeaderBytes - 1); }, F::Format},
      {"header only", [](Bytes& f) { f.resize(kPcxHeaderBytes); }, F::Format},
      {"last byte missing", [](Bytes& f) { f.pop_back(); }, F::Format},
      {"half the data missing", [](Bytes& f) { f.resize(kPcxHeaderBytes + (f.size() - 128) / 2); },
       F::Format},
      {"manufacturer not 10", [](Bytes& f) { f[0] = 11; }, F::Format},
      {"encoding 2", [](Bytes& f) { f[2] = 2; }, F::Format},
      {"uncompressed", [](Bytes& f) { f[2] = 0; }, F::Unsupported},
      {"8 bits in 1 plane", [](Bytes& f) { f[3] = 8, f[65] = 1; }, F::Unsupported},
      {"8 bits in 3 planes", [](Bytes& f) { f[3] = 8, f[65] = 3; }, F::Unsupported},
      {"1 bit in 1 plane", [](Bytes& f) { f[65] = 1; }, F::Unsupported},
      {"1 bit in 3 planes", [](Bytes& f) { f[65] = 3; }, F::Unsupported},
      {"2 bits in 2 planes", [](Bytes& f) { f[3] = 2, f[65] = 2; }, F::Unsupported},
      {"4 bits in 4 planes", [](Bytes& f) { f[3] = 4; }, F::Unsupported},
      {"no planes", [](Bytes& f) { f[65] = 0; }, F::Unsupported},
      {"line shorter than the width", [](Bytes& f) { SetWord(f, 66, 2); }, F::Format},
      {"no bytes per line", [](Bytes& f) { SetWord(f, 66, 0); }, F::Format},
      {"absurd bytes per line", [](Bytes& f) { SetWord(f, 66, 0xFFFF); }, F::Format},
      {"Xmax before Xmin", [](Bytes& f) { SetWord(f, 4, 20); }, F::Format},
      {"Ymax before Ymin", [](Bytes& f) { SetWord(f, 6, 6); }, F::Format},
      {"Xmax 65535", [](Bytes& f) { SetWord(f, 8, 0xFFFF); }, F::Unsupported},
      {"height 4097", [](Bytes& f) { SetWord(f, 10, 4096); }, F::Unsupported},
      {"4096 x 4096 in a small file",
       [](Bytes& f) { SetWord(f, 8, 4095), SetWord(f, 10, 4095), SetWord(f, 66, 512); }, F::Format},
      {"a run past the end of the picture",
       [](Bytes& f) {
         // A solid picture ends in a run; one more byte in it overruns the last line.
         f = EncodePcx(MakePicture(16, 4, Pattern::Solid, 1));
         // The last two bytes must be a run's count and its value, or the increment below would
         // change a plain byte instead. A failed ASSERT leaves only this lambda, and the loop over
         // the cases goes on.
         ASSERT_EQ(f[f.size() - 2] & 0xC0, 0xC0);
         ++f[f.size() - 2];
       },
       F::Format},
      {"a run count without its value",
       [](Bytes& f) {
         // The solid picture ends in a count and value pair, so dropping one byte leaves a count
         // as the very last byte. The noise file does not promise such an ending.
         f = EncodePcx(MakePicture(16, 4, Pattern::Solid, 1));
         f.pop_back();
       },
       F::Format},
  };
  // The output starts as a complete picture, so a decoder that cleared or resized it before
  // refusing the file would be caught.
  PcxPicture untouched;
  ASSERT_EQ(DecodePcx(GoodFile(), untouched), PcxStatus::Ok);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes file = GoodFile();
    c.damage(file);
    PcxPicture picture = untouched;
    EXPECT_EQ(DecodePcx(file, picture), c.status);
    ExpectSamePicture(picture, untouched);  // a refused file changes nothing
    EXPECT_EQ(CheckPcx(file), c.status);
  }
}

// The check stands in for the decoder where the picture is not drawn: it must refuse exactly
// what the decoder refuses, whatever is cut off or changed, in either layout.
TEST(PcxCodec, CheckAnswersAsTheDecoderForEveryCutAndEveryChangedByte) {
  // 9 x 3 pixels of 4 bits need 5 bytes a line, 15 unpacked bytes in all.
  Bytes packed = Header(4, 1, 0, 0, 8, 2, 5);
  // Each group of three stored bytes, such as C2 01 02, unpacks to three: 01 01 02. Five groups
  // fill the 15 bytes exactly. The fourth run covers bytes 9 and 10 and so crosses from the second
  // line into the third. The 0x11 pushed afterwards lies behind the picture.
  for (int i = 0; i < 15; ++i) packed.push_back(static_cast<uint8_t>(i % 3 == 0 ? 0xC2 : i));
  packed.push_back(0x11);
  const struct {
    const char* name;
    Bytes file;
  } kFiles[] = {
      {"planar noise", EncodePcx(MakePicture(21, 5, Pattern::Noise, 3))},
      {"planar runs", EncodePcx(MakePicture(70, 3, Pattern::Stripes, 4))},
      {"planar solid", EncodePcx(MakePicture(16, 4, Pattern::Solid, 5))},
      {"packed", packed},
  };
  // The values lie around the start of the run codes: 0x3F and 0x7F are plain bytes, 0xC0 is a run
  // of nothing, 0xC1 a run of one, 0xFE and 0xFF runs of 62 and 63. Placed in the header, the same
  // values upset its fields.
  const uint8_t kValues[] = {0x00, 0x01, 0x3F, 0x7F, 0xC0, 0xC1, 0xFE, 0xFF};
  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.name);
    PcxPicture picture;
    ASSERT_EQ(DecodePcx(f.file, picture), PcxStatus::Ok);
    // The bounds take in both the empty file and the complete one. Only the two statuses are
    // compared, so the picture can be reused from cut to cut.
    for (size_t cut = 0; cut <= f.file.size(); ++cut) {
      const std::span<const uint8_t> part(f.file.data(), cut);
      ASSERT_EQ(CheckPcx(part), DecodePcx(part, picture)) << "cut to " << cut << " bytes";
    }
    for (size_t at = 0; at < f.file.size(); ++at) {
      for (uint8_t value : kValues) {
        Bytes changed = f.file;
        changed[at] = value;
        ASSERT_EQ(CheckPcx(changed), DecodePcx(changed, picture))
            << "byte " << at << " set to " << int{value};
      }
    }
  }
}

// The cap on a scan line's bytes over all planes, at its edge. Every byte is written as a run of
// one, the longest a file can be, so that a refusal can come only from the header's length of a
// line.
TEST(PcxCodec, ScanLinesUpTo4096BytesAreTakenAndLongerOnesRefused) {
  // The cap applies to the product of planes and bytes per line: 4 * 1024 = 4096 is accepted and 4
  // * 1025 = 4100 is not, although 1025 alone is far below it.
  const struct {
    const char* name;
    int bits, planes, bytes_per_line;
    PcxStatus status;
  } kCases[] = {
      {"1 plane of 4095 bytes", 4, 1, 4095, PcxStatus::Ok},
      {"1 plane of 4096 bytes", 4, 1, 4096, PcxStatus::Ok},
      {"1 plane of 4097 bytes", 4, 1, 4097, PcxStatus::Format},
      {"4 planes of 1024 bytes", 1, 4, 1024, PcxStatus::Ok},
      {"4 planes of 1025 bytes", 1, 4, 1025, PcxStatus::Format},
  };
  constexpr int kWidth = 8, kHeight = 2;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const size_t line_bytes = size_t{static_cast<unsigned>(c.planes)} * c.bytes_per_line;
    Bytes file = Header(c.bits, c.planes, 0, 0, kWidth - 1, kHeight - 1, c.bytes_per_line);
    Bytes want;
    for (int y = 0; y < kHeight; ++y) {
      // All bytes start at zero and only the first few carry pixels, 4 bytes in the packed layout
      // and one per plane in the planar one. The rest is padding that brings the line up to the
      // tested length.
      Bytes line(line_bytes, 0x00);
      for (int x = 0; x < kWidth; ++x) {
        const auto colour = static_cast<uint8_t>((x + 5 * y) % 16);
        want.push_back(colour);
        if (c.planes == 1) {
          // Two pixels share a byte, the even one in the high nibble: colours 2 and 3 at x = 2 and
          // 3 give line[1] = 0x23.
          line[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? colour << 4 : colour);
        } else {
          for (int p = 0; p < 4; ++p) {
            // Planes lie one after another, bytes_per_line apart, and the leftmost pixel is the
            // top bit. Colour 5 at x = 0 sets 0x80 in planes 0 and 2.
            if ((colour >> p) & 1) line[p * c.bytes_per_line] |= static_cast<uint8_t>(0x80 >> x);
          }
        }
      }
      // The prefix 0xC1 doubles the size: two lines of 4096 bytes take 2 * 2 * 4096 = 16384 bytes
      // behind the header.
      for (uint8_t byte : line) file.insert(file.end(), {0xC1, byte});
    }

    const bool taken = c.status == PcxStatus::Ok;
    // The useful length is an upper bound that allows two file bytes for every unpacked byte,
    // which this file uses up entirely. For a refused header nothing behind the header is worth
    // reading.
    EXPECT_EQ(PcxUsefulFileBytes(file), taken ? file.size() : kPcxHeaderBytes);
    PcxPicture picture;
    ASSERT_EQ(DecodePcx(file, picture), c.status);
    if (taken) {
      EXPECT_EQ(picture.width, kWidth);
      EXPECT_EQ(picture.height, kHeight);
      EXPECT_EQ(picture.pixels, want);
    } else {
      EXPECT_TRUE(picture.pixels.empty());
    }
  }
}

// The header's version byte: the versions of 16-colour pictures decode alike, any other is
// refused as no PCX file.
TEST(PcxCodec, DecodesEveryKnownVersionAndRefusesTheRest) {
  // The accepted versions are not one range, since 1 is refused between 0 and 2. The palette is
  // compared as well, so each accepted version must take its colours from the header.
  const struct {
    uint8_t version;
    PcxStatus status;
  } kCases[] = {{0, PcxStatus::Ok},     {1, PcxStatus::Format}, {2, PcxStatus::Ok},
                {3, PcxStatus::Ok},     {4, PcxStatus::Ok},     {5, PcxStatus::Ok},
                {6, PcxStatus::Format}, {9, PcxStatus::Format}, {255, PcxStatus::Format}};
  const PcxPicture picture = MakePicture(20, 6, Pattern::Noise, 11);
  for (const auto& c : kCases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    Bytes file = EncodePcx(picture);
    file[1] = c.version;
    PcxPicture decoded;
    ASSERT_EQ(DecodePcx(file, decoded), c.status);
    if (c.status == PcxStatus::Ok) ExpectSamePicture(decoded, picture);
  }
}

TEST(PcxCodec, PaletteComesFromTheHeaderAlone) {
  const PcxPicture picture = MakePicture(20, 6, Pattern::Noise, 5);
  Bytes file = EncodePcx(picture);
  // DecodePcx refuses a file cut at this point, but the palette lies wholly within the header and
  // needs nothing more.
  file.resize(kPcxHeaderBytes);  // no image data: the palette can still be read
  std::array<Rgb, 16> palette{};
  ASSERT_EQ(ReadPcxPalette(file, palette), PcxStatus::Ok);
  EXPECT_EQ(palette, picture.palette);

  // Kept to show that neither refusal below, one byte too few or a wrong first byte, writes to the
  // caller's palette.
  const std::array<Rgb, 16> before = palette;
  file.pop_back();
  EXPECT_EQ(ReadPcxPalette(file, palette), PcxStatus::Format);
  file = EncodePcx(picture);
  file[0] = 0;
  EXPECT_EQ(ReadPcxPalette(file, palette), PcxStatus::Format);
  EXPECT_EQ(palette, before);
}

// The kit, inside runs of the program on the test device: what a run uses and what it saw.
struct KitScene {
  std::string file;
  PcxPicture picture;
  // Exactly what went to disk, kept for comparison with the kit's work buffer.
  Bytes bytes;
  std::vector<uint8_t> screen;  // the surface's pixels when the routine ended
};

// Widens 6-bit colour levels to 8 bits by repeating the top two bits at the bottom, so that the
// ends of the range meet: 0 stays 0, 63 becomes 252 | 3 = 255, and 32 becomes 128 | 2 = 130.
Rgb FromSixBits(uint8_t r, uint8_t g, uint8_t b) {
  auto up = [](uint8_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); };
  return {up(r), up(g), up(b)};
}

class PcxKit : public ::testing::Test {
 protected:
  // This only chooses the path. No file exists there until a test writes one, which the test for a
  // missing file relies on.
  void SetUp() override { scene_.file = (temp_.path() / "Kotir.PCX").string(); }

  // Inside a run: the picture as it stands.
  void KeepScreen() {
    // The copy is needed because the checks run after the routine has ended. Take it before any
    // switch of mode, as entering graphics blanks the surface.
    scene_.screen.assign(Gfx().pixels(), Gfx().pixels() + std::ptrdiff_t{640} * 480);
  }

  // The stream closes on return, so the kit finds the complete file. scene_.picture is left alone:
  // after a direct call it need not match the bytes.
  void WriteFile(const Bytes& bytes) {
    std::ofstream out(scene_.file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    scene_.bytes = bytes;
  }
  void WritePicture(const PcxPicture& picture) {
    scene_.picture = picture;
    WriteFile(EncodePcx(picture));
  }

  const testing::TempDir temp_{"kotir-pcx"};
  KitScene scene_;
  TestDevice device_;
};

TEST_F(PcxKit, TitleSequenceShowsThePictureInItsOwnColours) {
  WritePicture(MakePicture(50, 30, Pattern::Noise, 21));
  RunOnDevice(device_, [this] {
    static uint8_t buffer[20000];
    static uint8_t palette[800];
    // The filler shows how far the kit writes: 16 colours of 3 bytes should change the first 48
    // bytes and leave the other 752 at 0xEE.
    std::memset(palette, 0xEE, sizeof palette);
    // A stray pixel and a changed colour go in first, or the checks after the mode switch would
    // pass even if it reset nothing.
    Gfx().set_pixel(100, 100, 9);
    Gfx().set_palette_entry(3, {1, 2, 3});

    EXPECT_EQ(pcxSetBuffer(buffer, sizeof buffer), pcxSuccess);
    EXPECT_EQ(pcxSetDisplay(pcxVGA_12), pcxSuccess);
    EXPECT_EQ(pcxSetMode(pcxGraphics), pcxSuccess);
    // The mode switch blanks the screen and brings back the standard colours.
    EXPECT_EQ(Gfx().pixel(100, 100), 0);
    EXPECT_EQ(Gfx().palette(), kVgaPalette);

    EXPECT_EQ(pcxGetFilePalette(pcxVGA_12, scene_.file, palette), pcxSuccess);
    for (size_t i = 0; i < 16; ++i) {
      const Rgb want = scene_.picture.palette[i];
      // The kit hands out 6-bit levels, so the file's 8-bit values lose their two lowest bits: 255
      // becomes 63 and 130 becomes 32.
      EXPECT_EQ(palette[3 * i], want.r / 4) << i;
      EXPECT_EQ(palette[3 * i + 1], want.g / 4) << i;
      EXPECT_EQ(palette[3 * i + 2], want.b / 4) << i;
    }
    EXPECT_TRUE(std::all_of(palette + 48, palette + 800, [](uint8_t b) { return b == 0xEE; }));

    EXPECT_EQ(pcxSetDisplayPalette(palette), pcxSuccess);
    for (size_t i = 0; i < 16; ++i) {
      EXPECT_EQ(Gfx().palette()[i],
                FromSixBits(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]))
          << i;
    }

    EXPECT_EQ(pcxFileDisplay(scene_.file, 0, 0, 0), pcxSuccess);
    KeepScreen();
    EXPECT_EQ(pcxSetMode(pcxText), pcxSuccess);
  });
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int want = x < 50 && y < 30 ? scene_.picture.pixels[y * 50 + x] : 0;
      ASSERT_EQ(scene_.screen[y * 640 + x], want) << x << ", " << y;
    }
  }
  EXPECT_EQ(device_.mode_changes, (std::vector{VideoMode::Graphics, VideoMode::Text}));
}

TEST_F(PcxKit, PictureIsClippedToTheScreen) {
  // The corners cover a full view, a cut at either end and no overlap at all: at y = -20 the last
  // of the 20 rows falls on row -1. The INT_MIN and INT_MAX corners would overflow plain int
  // arithmetic. A picture that is wholly off the screen still counts as a success.
  const struct {
    int x, y;
  } kCorners[] = {{0, 0},   {620, 470},         {-10, -5},          {640, 0},
                  {0, -20}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {300, 200}};
  WritePicture(MakePicture(30, 20, Pattern::Noise, 4));
  for (const auto& corner : kCorners) {
    SCOPED_TRACE(std::to_string(corner.x) + ", " + std::to_string(corner.y));
    RunOnDevice(device_, [this, &corner] {
      static uint8_t buffer[4096];
      ASSERT_EQ(pcxSetBuffer(buffer, sizeof buffer), pcxSuccess);
      ASSERT_EQ(pcxSetDisplay(pcxVGA_12), pcxSuccess);
      ASSERT_EQ(pcxSetMode(pcxGraphics), pcxSuccess);
      EXPECT_EQ(pcxFileDisplay(scene_.file, corner.x, corner.y, 0), pcxSuccess);
      KeepScreen();
    });
    // A failed ASSERT inside the run leaves only the lambda, before KeepScreen. The size is
    // therefore checked before the loops index the copy.
    ASSERT_EQ(scene_.screen.size(), 640u * 480);
    int drawn = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        // 64 bits are needed, since x - INT_MIN does not fit in an int.
        const int64_t px = int64_t{x} - corner.x, py = int64_t{y} - corner.y;
        const bool inside = px >= 0 && px < 30 && py >= 0 && py < 20;
        const int want = inside ? scene_.picture.pixels[py * 30 + px] : 0;
        drawn += inside;
        ASSERT_EQ(scene_.screen[y * 640 + x], want) << x << ", " << y;
      }
    }
    if (corner.x == 620) {
      // Checks the test's own idea of the overlap: 640 - 620 = 20 columns and 480 - 470 = 10 rows.
      EXPECT_EQ(drawn, 20 * 10);
    }
  }
}

TEST_F(PcxKit, MissingFileFailsToOpenAndLeavesTheScreenBlank) {
  RunOnDevice(device_, [this] {
    static uint8_t buffer[20000];
    static uint8_t palette[800];
    std::memset(palette, 0xEE, sizeof palette);
    ASSERT_EQ(pcxSetBuffer(buffer, sizeof buffer), pcxSuccess);
    ASSERT_EQ(pcxSetDisplay(pcxVGA_12), pcxSuccess);
    ASSERT_EQ(pcxSetMode(pcxGraphics), pcxSuccess);
    EXPECT_EQ(pcxGetFilePalette(pcxVGA_12, scene_.file, palette), pcxErrOpen);
    EXPECT_EQ(pcxFileDisplay(scene_.file, 0, 0, 0), pcxErrOpen);
    // A directory of that name cannot be opened as a picture either.
    std::filesystem::create_directory(scene_.file);
    EXPECT_EQ(pcxGetFilePalette(pcxVGA_12, scene_.file, palette), pcxErrOpen);
    EXPECT_EQ(pcxFileDisplay(scene_.file, 0, 0, 0), pcxErrOpen);
    EXPECT_TRUE(std::all_of(palette, palette + 800, [](uint8_t b) { return b == 0xEE; }));
    EXPECT_EQ(Gfx().palette(), kVgaPalette);
    KeepScreen();
  });
  EXPECT_TRUE(
      std::all_of(scene_.screen.begin(), scene_.screen.end(), [](uint8_t p) { return p == 0; }));
}

TEST_F(PcxKit, DamagedFileLeavesTheScreenAsItWas) {
  // The two results differ because the palette call needs only a sound header, while drawing needs
  // a supported layout and complete data. A cut in the data or a 256-colour layout therefore still
  // yields a palette.
  const struct {
    const char* name;
    std::function<void(Bytes&)> damage;
    int display_result, palette_result;
  } kCases[] = {
      {"data cut short", [](Bytes& f) { f.erase(f.begin() + f.size() / 2, f.end()); }, pcxErrFormat,
       pcxSuccess},
      {"256 colours", [](Bytes& f) { f[3] = 8, f[65] = 1; }, pcxErrUnsupported, pcxSuccess},
      {"header cut short", [](Bytes& f) { f.resize(100); }, pcxErrFormat, pcxErrFormat},
      {"not a PCX file", [](Bytes& f) { f[0] = 'G'; }, pcxErrFormat, pcxErrFormat},
      {"empty file", [](Bytes& f) { f.clear(); }, pcxErrFormat, pcxErrFormat},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes file = EncodePcx(MakePicture(40, 40, Pattern::Noise, 8));
    c.damage(file);
    WriteFile(file);
    int display_result = 0, palette_result = 0;
    RunOnDevice(device_, [&] {
      static uint8_t buffer[20000];
      static uint8_t palette[48];
      ASSERT_EQ(pcxSetBuffer(buffer, sizeof buffer), pcxSuccess);
      ASSERT_EQ(pcxSetDisplay(pcxVGA_12), pcxSuccess);
      ASSERT_EQ(pcxSetMode(pcxGraphics), pcxSuccess);
      // One pixel per column gives the screen known content: column 500 gets colour 4 in row 20.
      // It has to follow the mode switch, which would blank it. The full scan below then finds
      // both stray drawing and erased pixels.
      for (int x = 0; x < 640; ++x) Gfx().set_pixel(x, x % 480, x % 16);
      palette_result = pcxGetFilePalette(pcxVGA_12, scene_.file, palette);
      display_result = pcxFileDisplay(scene_.file, 0, 0, 0);
      for (int x = 0; x < 640; ++x) {
        for (int y = 0; y < 480; ++y) {
          ASSERT_EQ(Gfx().pixel(x, y), y == x % 480 ? x % 16 : 0) << x << ", " << y;
        }
      }
    });
    EXPECT_EQ(display_result, c.display_result);
    EXPECT_EQ(palette_result, c.palette_result);
  }
}

TEST_F(PcxKit, WorkBufferMustHoldAtLeast2048Bytes) {
  static uint8_t memory[8192];
  const struct {
    uint8_t* buffer;
    size_t size;
    int result;
  } kCases[] = {{nullptr, 20000, pcxErrBuffer},
                {memory, 0, pcxErrBuffer},
                {memory, 2047, pcxErrBuffer},
                {memory, 2048, pcxSuccess},
                {memory, sizeof memory, pcxSuccess}};
  for (const auto& c : kCases) {
    RunOnDevice([&c] { EXPECT_EQ(pcxSetBuffer(c.buffer, c.size), c.result) << c.size; });
  }

  WritePicture(MakePicture(20, 10, Pattern::Noise, 2));
  // A buffer does not carry over from one run to the next: the loop above ended with an accepted
  // one, yet both file calls here report that none is set.
  RunOnDevice(device_, [this] {
    static uint8_t palette[48];
    ASSERT_EQ(pcxSetDisplay(pcxVGA_12), pcxSuccess);
    ASSERT_EQ(pcxSetMode(pcxGraphics), pcxSuccess);
    EXPECT_EQ(pcxGetFilePalette(pcxVGA_12, scene_.file, palette), pcxErrBuffer);
    EXPECT_EQ(pcxFileDisplay(scene_.file, 0, 0, 0), pcxErrBuffer);
    // A refused buffer does not take the place of a good one.
    ASSERT_EQ(pcxSetBuffer(memory, 4096), pcxSuccess);
    EXPECT_EQ(pcxSetBuffer(memory, 100), pcxErrBuffer);
    EXPECT_EQ(pcxGetFilePalette(pcxVGA_12, scene_.file, palette), pcxSuccess);
  });
}

TEST_F(PcxKit, LargeFileIsReadThroughTheSmallestBuffer) {
  WritePicture(MakePicture(300, 200, Pattern::Noise, 9));
  // Makes sure that the buffer must be refilled many times, so that runs and lines get split
  // between pieces.
  ASSERT_GT(scene_.bytes.size(), 10 * kPcxMinBuffer);
  RunOnDevice(device_, [this] {
    // The buffer sits between guard bytes that the kit must not touch.
    static uint8_t memory[kPcxMinBuffer + 64];
    std::memset(memory, 0x5A, sizeof memory);
    // The offset leaves 32 guard bytes on either side of the buffer.
    uint8_t* buffer = memory + 32;
    ASSERT_EQ(pcxSetBuffer(buffer, kPcxMinBuffer), pcxSuccess);
    ASSERT_EQ(pcxSetDisplay(pcxVGA_12), pcxSuccess);
    ASSERT_EQ(pcxSetMode(pcxGraphics), pcxSuccess);
    EXPECT_EQ(pcxFileDisplay(scene_.file, 0, 0, 0), pcxSuccess);
    KeepScreen();
    EXPECT_TRUE(std::all_of(memory, buffer, [](uint8_t b) { return b == 0x5A; }));
    EXPECT_TRUE(std::all_of(buffer + kPcxMinBuffer, memory + sizeof memory,
                            [](uint8_t b) { return b == 0x5A; }));
    // The last piece of the file read is still in the buffer.
    const Bytes& file = scene_.bytes;
    // Start of the last piece when the file is read in buffer-sized steps. With 2048-byte steps,
    // 5000 bytes give 4999 / 2048 * 2048 = 4096. The - 1 matters for an exact multiple: 4096 bytes
    // give 2048, a full last piece, instead of an empty one.
    const size_t last = (file.size() - 1) / kPcxMinBuffer * kPcxMinBuffer;
    EXPECT_TRUE(std::equal(file.begin() + last, file.end(), buffer));
  });
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      ASSERT_EQ(scene_.screen[y * 640 + x], scene_.picture.pixels[y * 300 + x]);
    }
  }
}

TEST_F(PcxKit, OnlyDisplayTypeSevenIsKnown) {
  WritePicture(MakePicture(8, 8, Pattern::Noise, 1));
  RunOnDevice(device_, [this] {
    static uint8_t buffer[4096];
    static uint8_t palette[48];
    ASSERT_EQ(pcxSetBuffer(buffer, sizeof buffer), pcxSuccess);
    for (int type : {0, 1, 3, 6, 8, 12, -7}) EXPECT_EQ(pcxSetDisplay(type), pcxErrDisplay);
    // Nothing is selected yet, so nothing that needs a display works.
    EXPECT_EQ(pcxSetMode(pcxGraphics), pcxErrDisplay);
    EXPECT_EQ(pcxSetDisplayPalette(palette), pcxErrDisplay);
    // The screen is also still in text mode here, so this result fixes the order of the checks: a
    // missing display is reported before a wrong mode.
    EXPECT_EQ(pcxFileDisplay(scene_.file, 0, 0, 0), pcxErrDisplay);
    EXPECT_EQ(pcxGetFilePalette(3, scene_.file, palette), pcxErrDisplay);
    // The palette call takes its display type as an argument and works although none has been
    // selected.
    EXPECT_EQ(pcxGetFilePalette(pcxVGA_12, scene_.file, palette), pcxSuccess);
  });
  EXPECT_TRUE(device_.mode_changes.empty());
}

TEST_F(PcxKit, GraphicsModeNeedsADisplay) {
  device_.has_display = false;
  RunOnDevice(device_, [] {
    // Selecting the display type succeeds even on a device without a display. The lack shows only
    // when graphics mode is asked for, and no mode change reaches the device.
    ASSERT_EQ(pcxSetDisplay(pcxVGA_12), pcxSuccess);
    EXPECT_EQ(pcxSetMode(pcxGraphics), pcxErrMode);
  });
  EXPECT_TRUE(device_.mode_changes.empty());
}

TEST_F(PcxKit, ModeRules) {
  WritePicture(MakePicture(8, 8, Pattern::Solid, 1));
  RunOnDevice(device_, [this] {
    static uint8_t buffer[4096];
    ASSERT_EQ(pcxSetBuffer(buffer, sizeof buffer), pcxSuccess);
    ASSERT_EQ(pcxSetDisplay(pcxVGA_12), pcxSuccess);
    for (int mode : {2, 3, -1, 0x12}) EXPECT_EQ(pcxSetMode(mode), pcxErrMode) << mode;
    EXPECT_EQ(pcxFileDisplay(scene_.file, 0, 0, 0), pcxErrMode);  // still in text mode

    ASSERT_EQ(pcxSetMode(pcxGraphics), pcxSuccess);
    EXPECT_EQ(pcxFileDisplay(scene_.file, 0, 0, 1), pcxErrPage);
    EXPECT_EQ(Gfx().pixel(0, 0), 0);
    ASSERT_EQ(pcxFileDisplay(scene_.file, 0, 0, 0), pcxSuccess);
    // Changes a colour so that the next call can show it resets nothing. Colour 15 is the one the
    // solid picture uses in every pixel.
    Gfx().set_palette_entry(15, {9, 9, 9});
    // Already in graphics: neither the picture nor the colours change.
    EXPECT_EQ(pcxSetMode(pcxGraphics), pcxSuccess);
    EXPECT_EQ(Gfx().pixel(0, 0), 15);
    EXPECT_EQ(Gfx().palette()[15], (Rgb{9, 9, 9}));

    EXPECT_EQ(pcxSetMode(pcxText), pcxSuccess);
    EXPECT_EQ(pcxFileDisplay(scene_.file, 0, 0, 0), pcxErrMode);
    EXPECT_EQ(pcxSetMode(pcxGraphics), pcxSuccess);
    EXPECT_EQ(Gfx().pixel(0, 0), 0);
    EXPECT_EQ(Gfx().palette(), kVgaPalette);
  });
  // The repeated request for graphics is absent from the list: the device hears only of real
  // changes.
  EXPECT_EQ(device_.mode_changes,
            (std::vector{VideoMode::Graphics, VideoMode::Text, VideoMode::Graphics}));
}

TEST(PcxTitle, TheBuiltTitlePictureFillsTheScreen) {
  std::ifstream in(std::string(KOTIR_BUILD_DIR) + "/Kotir.PCX", std::ios::binary);
  ASSERT_TRUE(in) << "the build draws Kotir.PCX";
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PcxPicture picture;
  ASSERT_EQ(DecodePcx(file, picture), PcxStatus::Ok);
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 480);
  const std::set<uint8_t> colours(picture.pixels.begin(), picture.pixels.end());
  EXPECT_GE(colours.size(), 12u);
  // Every colour in use must differ from the background, or something would not show.
  for (uint8_t c : colours) {
    if (c != picture.pixels[0]) {
      // The top left pixel stands for the background. The palette entries are compared, not the
      // indices, because two indices with equal colours would look the same on screen.
      EXPECT_NE(picture.palette[c], picture.palette[picture.pixels[0]]);
    }
  }
}

}  // namespace
}  // namespace kotir
