// Reading and writing 16-colour PCX pictures: the 128-byte header, its palette and the RLE
// scan lines. Every length in a file is checked before it is trusted.
#include "base/formats/pcx_format.h"

#include <algorithm>

namespace kotir {

namespace {

constexpr uint8_t kManufacturer = 10;
constexpr uint8_t kEncodingNone = 0;
constexpr uint8_t kEncodingRle = 1;
constexpr uint8_t kRunFlags = 0xC0;
constexpr int kMaxRun = 0x3F;

struct Header {
  uint8_t manufacturer, version, encoding, bits_per_pixel;
  int x_min, y_min, x_max, y_max;
  uint8_t planes;
  int bytes_per_line;
};

int Word(std::span<const uint8_t> file, size_t offset) {
  return file[offset] | (file[offset + 1] << 8);
}

void PutWord(std::vector<uint8_t>& file, size_t offset, int value) {
  file[offset] = static_cast<uint8_t>(value & 0xFF);
  file[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

Header ReadHeader(std::span<const uint8_t> file) {
  return Header{file[0],       file[1],       file[2],        file[3],  Word(file, 4),
                Word(file, 6), Word(file, 8), Word(file, 10), file[65], Word(file, 66)};
}

bool KnownVersion(uint8_t version) {
  return version == 0 || version == 2 || version == 3 || version == 4 || version == 5;
}

std::array<Rgb, 16> HeaderPalette(std::span<const uint8_t> file) {
  std::array<Rgb, 16> palette;
  for (size_t i = 0; i < palette.size(); ++i) {
    const size_t at = kPcxPaletteOffset + 3 * i;
    palette[i] = Rgb{file[at], file[at + 1], file[at + 2]};
  }
  return palette;
}

// The RLE byte stream of the image data. A run may go on across the end of a scan line (some
// writers emit such runs), but never past the end of the picture's data.
class RleReader {
 public:
  explicit RleReader(std::span<const uint8_t> data) : data_(data) {}

  bool Next(uint8_t& value) {
    while (run_ == 0) {
      if (pos_ >= data_.size()) return false;
      const uint8_t byte = data_[pos_++];
      if ((byte & kRunFlags) != kRunFlags) {
        value_ = byte;
        run_ = 1;
        break;
      }
      if (pos_ >= data_.size()) return false;
      run_ = byte & kMaxRun;  // a count of 0 is tolerated and yields nothing
      value_ = data_[pos_++];
    }
    --run_;
    value = value_;
    return true;
  }

  bool RunLeft() const { return run_ > 0; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  int run_ = 0;
  uint8_t value_ = 0;
};

// The most bytes that `n` bytes of RLE data can yield: every pair a run of 63.
size_t MostDecodedBytes(size_t n) { return n / 2 * kMaxRun + n % 2; }

void EncodeRuns(const std::vector<uint8_t>& line, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < line.size()) {
    const uint8_t value = line[i];
    size_t run = 1;
    while (i + run < line.size() && run < kMaxRun && line[i + run] == value) ++run;
    if (run > 1 || (value & kRunFlags) == kRunFlags) {
      out.push_back(static_cast<uint8_t>(kRunFlags | run));
    }
    out.push_back(value);
    i += run;
  }
}

// What the header says of the picture's shape, once the decoder has accepted it.
struct Layout {
  Header h;
  int width, height;
  bool planar;  // else one plane of 4 bits
  size_t line_bytes;
};

PcxStatus CheckHeader(std::span<const uint8_t> file, Layout& layout) {
  if (file.size() < kPcxHeaderBytes) return PcxStatus::Format;
  const Header h = ReadHeader(file);
  if (h.manufacturer != kManufacturer || !KnownVersion(h.version)) return PcxStatus::Format;
  if (h.encoding == kEncodingNone) return PcxStatus::Unsupported;
  if (h.encoding != kEncodingRle) return PcxStatus::Format;
  if (h.x_max < h.x_min || h.y_max < h.y_min) return PcxStatus::Format;
  const int width = h.x_max - h.x_min + 1;
  const int height = h.y_max - h.y_min + 1;
  if (width > kPcxMaxSide || height > kPcxMaxSide) return PcxStatus::Unsupported;

  const bool planar = h.bits_per_pixel == 1 && h.planes == 4;
  const bool packed = h.bits_per_pixel == 4 && h.planes == 1;
  if (!planar && !packed) return PcxStatus::Unsupported;
  const int needed_per_plane = planar ? (width + 7) / 8 : (width + 1) / 2;
  const size_t line_bytes = size_t{h.planes} * h.bytes_per_line;
  if (h.bytes_per_line < needed_per_plane || line_bytes > kPcxMaxLineBytes) {
    return PcxStatus::Format;
  }
  layout = Layout{h, width, height, planar, line_bytes};
  return PcxStatus::Ok;
}

}  // namespace

PcxStatus ReadPcxPalette(std::span<const uint8_t> file, std::array<Rgb, 16>& palette) {
  if (file.size() < kPcxHeaderBytes || file[0] != kManufacturer) return PcxStatus::Format;
  palette = HeaderPalette(file);
  return PcxStatus::Ok;
}

size_t PcxUsefulFileBytes(std::span<const uint8_t> header) {
  Layout layout{};
  if (CheckHeader(header, layout) != PcxStatus::Ok) return kPcxHeaderBytes;
  return kPcxHeaderBytes + 2 * layout.line_bytes * static_cast<size_t>(layout.height);
}

PcxStatus CheckPcx(std::span<const uint8_t> file) {
  Layout layout{};
  if (const PcxStatus status = CheckHeader(file, layout); status != PcxStatus::Ok) return status;
  const std::span<const uint8_t> data = file.subspan(kPcxHeaderBytes);
  size_t left = layout.line_bytes * static_cast<size_t>(layout.height);
  if (MostDecodedBytes(data.size()) < left) return PcxStatus::Format;
  // The runs as RleReader yields them, a run at a time: the data must give every byte of the
  // scan lines and end no run midway.
  size_t pos = 0;
  while (left > 0) {
    if (pos >= data.size()) return PcxStatus::Format;
    const uint8_t byte = data[pos++];
    size_t run = 1;
    if ((byte & kRunFlags) == kRunFlags) {
      if (pos >= data.size()) return PcxStatus::Format;
      run = byte & kMaxRun;
      ++pos;
    }
    if (run > left) return PcxStatus::Format;
    left -= run;
  }
  return PcxStatus::Ok;
}

PcxStatus DecodePcx(std::span<const uint8_t> file, PcxPicture& picture) {
  Layout layout{};
  if (const PcxStatus status = CheckHeader(file, layout); status != PcxStatus::Ok) return status;
  const Header& h = layout.h;
  const int width = layout.width;
  const int height = layout.height;
  const bool planar = layout.planar;
  const size_t line_bytes = layout.line_bytes;

  const std::span<const uint8_t> data = file.subspan(kPcxHeaderBytes);
  // A file far too short for its picture is refused before anything is allocated for it.
  if (MostDecodedBytes(data.size()) < line_bytes * height) return PcxStatus::Format;

  PcxPicture result;
  result.width = width;
  result.height = height;
  result.palette = HeaderPalette(file);
  result.pixels.resize(static_cast<size_t>(width) * height);
  std::vector<uint8_t> line(line_bytes);
  RleReader rle(data);
  for (int y = 0; y < height; ++y) {
    for (uint8_t& byte : line) {
      if (!rle.Next(byte)) return PcxStatus::Format;
    }
    uint8_t* row = &result.pixels[static_cast<size_t>(y) * width];
    for (int x = 0; x < width; ++x) {
      if (planar) {
        const int bit = 7 - x % 8;
        uint8_t color = 0;
        for (int p = 0; p < 4; ++p) {
          color |= ((line[p * h.bytes_per_line + x / 8] >> bit) & 1) << p;
        }
        row[x] = color;
      } else {
        const uint8_t byte = line[x / 2];
        row[x] = x % 2 == 0 ? byte >> 4 : byte & 0x0F;
      }
    }
  }
  if (rle.RunLeft()) return PcxStatus::Format;
  picture = std::move(result);
  return PcxStatus::Ok;
}

std::vector<uint8_t> EncodePcx(const PcxPicture& picture) {
  const int width = picture.width;
  const int height = picture.height;
  if (width <= 0 || height <= 0 || width > kPcxMaxSide || height > kPcxMaxSide ||
      picture.pixels.size() != static_cast<size_t>(width) * height) {
    return {};
  }
  // Even bytes per line, as the format asks of its writers.
  const int bytes_per_line = ((width + 7) / 8 + 1) & ~1;

  std::vector<uint8_t> file(kPcxHeaderBytes, 0);
  file[0] = kManufacturer;
  file[1] = 5;
  file[2] = kEncodingRle;
  file[3] = 1;
  PutWord(file, 8, width - 1);
  PutWord(file, 10, height - 1);
  PutWord(file, 12, 75);
  PutWord(file, 14, 75);
  for (size_t i = 0; i < picture.palette.size(); ++i) {
    file[kPcxPaletteOffset + 3 * i] = picture.palette[i].r;
    file[kPcxPaletteOffset + 3 * i + 1] = picture.palette[i].g;
    file[kPcxPaletteOffset + 3 * i + 2] = picture.palette[i].b;
  }
  file[65] = 4;
  PutWord(file, 66, bytes_per_line);
  PutWord(file, 68, 1);  // a colour palette

  std::vector<uint8_t> line(4 * static_cast<size_t>(bytes_per_line));
  for (int y = 0; y < height; ++y) {
    std::fill(line.begin(), line.end(), 0);
    const uint8_t* row = &picture.pixels[static_cast<size_t>(y) * width];
    for (int x = 0; x < width; ++x) {
      for (int p = 0; p < 4; ++p) {
        if ((row[x] >> p) & 1) {
          line[p * bytes_per_line + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
      }
    }
    EncodeRuns(line, file);
  }
  return file;
}

}  // namespace kotir
