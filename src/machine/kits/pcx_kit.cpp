// The picture kit on the active device: display type 7 only, reading files through the
// caller's work buffer and drawing the decoded picture straight into the surface.
#include "machine/kits/pcx_kit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "base/files/file_calls.h"
#include "base/formats/pcx_format.h"
#include "machine/seam/device.h"
#include "machine/seam/platform.h"
#include "machine/seam/surface.h"

namespace kotir {

namespace {

constexpr size_t kPaletteBytes = 48;

struct KitState {
  uint8_t* buffer = nullptr;
  size_t buffer_size = 0;
  int display_type = 0;  // 0: none selected
  int mode = pcxText;
};
// One a thread, as each thread runs a program of its own.
thread_local KitState g_kit;

// The pictures decoded so far in this process, shared by its runs and their threads: every
// game shows the same title, whose decoding cost more than all the rest of its start. Found
// by the file's bytes, so that a file changed between runs is decoded anew.
class DecodedPictures {
 public:
  PcxStatus Decode(std::span<const uint8_t> file, std::shared_ptr<const PcxPicture>& picture) {
    {
      const std::lock_guard lock(mutex_);
      for (const Entry& entry : entries_) {
        if (std::equal(entry.file.begin(), entry.file.end(), file.begin(), file.end())) {
          picture = entry.picture;
          return PcxStatus::Ok;
        }
      }
    }
    // Outside the lock, so that a thread's first picture holds up no other.
    auto decoded = std::make_shared<PcxPicture>();
    if (const PcxStatus status = DecodePcx(file, *decoded); status != PcxStatus::Ok) {
      return status;
    }
    picture = decoded;
    const std::lock_guard lock(mutex_);
    // The two titles, and room for a test's pictures; the oldest goes first.
    constexpr size_t kKept = 4;
    if (entries_.size() == kKept) entries_.erase(entries_.begin());
    entries_.push_back({std::vector<uint8_t>(file.begin(), file.end()), std::move(decoded)});
    return PcxStatus::Ok;
  }

 private:
  struct Entry {
    std::vector<uint8_t> file;
    std::shared_ptr<const PcxPicture> picture;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

DecodedPictures& Decoded() {
  static DecodedPictures pictures;
  return pictures;
}

int StatusCode(PcxStatus status) {
  switch (status) {
    case PcxStatus::Ok:
      return pcxSuccess;
    case PcxStatus::Unsupported:
      return pcxErrUnsupported;
    case PcxStatus::Format:
      break;
  }
  return pcxErrFormat;
}

// Reads up to `want` bytes of `fd` into the work buffer at `at`, and appends them to `out`.
// False on a read error; a short count means the end of the file.
bool ReadPiece(int fd, size_t at, size_t want, std::vector<uint8_t>& out) {
  uint8_t* piece = g_kit.buffer + at;
  size_t got = 0;
  while (got < want) {
    const ssize_t n = read(fd, piece + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.insert(out.end(), piece, piece + got);
  return true;
}

// Reads `path` through the work buffer: its header, then, unless `header_only`, as much of
// the rest as the header's sizes can use. Each buffer-full holds the same part of the file
// as when reading from the start a buffer-full at a time.
int ReadPictureFile(const std::string& path, bool header_only, std::vector<uint8_t>& out) {
  // Without blocking, and only a regular file: a FIFO or a device named like the picture
  // would otherwise hold the program in open() or feed it for ever.
  const int fd = OpenFile(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return pcxErrOpen;
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return pcxErrOpen;

  if (!ReadPiece(fd, 0, kPcxHeaderBytes, out)) return pcxErrOpen;
  if (header_only || out.size() < kPcxHeaderBytes) return pcxSuccess;
  const size_t limit = PcxUsefulFileBytes(out);
  // A piece at a time would copy what came before at each growth.
  out.reserve(std::min(limit, static_cast<size_t>(info.st_size)));
  while (out.size() < limit) {
    const size_t at = out.size() % g_kit.buffer_size;
    const size_t want = std::min(g_kit.buffer_size - at, limit - out.size());
    const size_t before = out.size();
    if (!ReadPiece(fd, at, want, out)) return pcxErrFormat;
    if (out.size() - before < want) break;
  }
  return pcxSuccess;
}

uint8_t SixToEightBits(uint8_t v) {
  v &= 0x3F;  // the DAC has six bits per colour
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

}  // namespace

void ResetPcxKit() { g_kit = KitState{}; }

int pcxSetBuffer(uint8_t* buffer, size_t size) {
  if (buffer == nullptr || size < kPcxMinBuffer) return pcxErrBuffer;
  g_kit.buffer = buffer;
  g_kit.buffer_size = size;
  return pcxSuccess;
}

int pcxSetDisplay(int display_type) {
  if (display_type != pcxVGA_12) return pcxErrDisplay;
  g_kit.display_type = display_type;
  return pcxSuccess;
}

int pcxSetMode(int mode) {
  if (mode == pcxText) {
    ActiveDevice().SetVideoMode(VideoMode::Text);
    g_kit.mode = pcxText;
    return pcxSuccess;
  }
  if (mode != pcxGraphics) return pcxErrMode;
  if (g_kit.display_type == 0) return pcxErrDisplay;
  if (!ActiveDevice().HasDisplay()) return pcxErrMode;
  if (g_kit.mode == pcxGraphics) return pcxSuccess;
  // Setting video mode 12h clears video memory and reloads the standard DAC colours.
  Gfx().Clear();
  Gfx().reset_palette();
  ActiveDevice().SetVideoMode(VideoMode::Graphics);
  g_kit.mode = pcxGraphics;
  return pcxSuccess;
}

int pcxGetFilePalette(int display_type, const std::string& file, uint8_t* palette) {
  if (display_type != pcxVGA_12) return pcxErrDisplay;
  if (g_kit.buffer == nullptr || palette == nullptr) return pcxErrBuffer;
  std::vector<uint8_t> header;
  if (const int code = ReadPictureFile(file, true, header); code != pcxSuccess) return code;
  std::array<Rgb, 16> colors;
  if (const PcxStatus status = ReadPcxPalette(header, colors); status != PcxStatus::Ok) {
    return StatusCode(status);
  }
  for (size_t i = 0; i < colors.size(); ++i) {
    palette[3 * i] = colors[i].r / 4;
    palette[3 * i + 1] = colors[i].g / 4;
    palette[3 * i + 2] = colors[i].b / 4;
  }
  return pcxSuccess;
}

int pcxSetDisplayPalette(const uint8_t* palette) {
  if (g_kit.display_type == 0) return pcxErrDisplay;
  if (palette == nullptr) return pcxErrBuffer;
  for (size_t i = 0; i < kPaletteBytes / 3; ++i) {
    Gfx().set_palette_entry(static_cast<int>(i),
                            Rgb{SixToEightBits(palette[3 * i]), SixToEightBits(palette[3 * i + 1]),
                                SixToEightBits(palette[3 * i + 2])});
  }
  return pcxSuccess;
}

int pcxFileDisplay(const std::string& file, int x, int y, int page) {
  if (g_kit.buffer == nullptr) return pcxErrBuffer;
  if (g_kit.display_type == 0) return pcxErrDisplay;
  if (g_kit.mode != pcxGraphics) return pcxErrMode;
  if (page != 0) return pcxErrPage;
  std::vector<uint8_t> data;
  if (const int code = ReadPictureFile(file, false, data); code != pcxSuccess) return code;
  Surface& gfx = Gfx();
  // Where the picture is not drawn, its file is still refused exactly as the decoder would.
  if (!gfx.draws_pixels()) return StatusCode(CheckPcx(data));
  // The whole picture is decoded before the first pixel is drawn, so that a damaged file
  // leaves the screen as it was.
  std::shared_ptr<const PcxPicture> picture;
  if (const PcxStatus status = Decoded().Decode(data, picture); status != PcxStatus::Ok) {
    return StatusCode(status);
  }
  // 64 bits, so that far-off corners cannot overflow the clipping.
  const int64_t left = x, top = y;
  const int64_t first_row = std::max<int64_t>(0, -top);
  const int64_t last_row = std::min<int64_t>(picture->height, kScreenHeight - top);
  const int64_t first_col = std::max<int64_t>(0, -left);
  const int64_t last_col = std::min<int64_t>(picture->width, kScreenWidth - left);
  if (first_col >= last_col) return pcxSuccess;
  for (int64_t row = first_row; row < last_row; ++row) {
    const std::span<const uint8_t> pixels(
        &picture->pixels[static_cast<size_t>(row) * picture->width + first_col],
        static_cast<size_t>(last_col - first_col));
    gfx.set_row(static_cast<int>(left + first_col), static_cast<int>(top + row), pixels);
  }
  return pcxSuccess;
}

}  // namespace kotir
