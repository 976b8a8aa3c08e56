// The speaker's recording as a canonical 44-byte-header PCM WAV file.
#include "platform/wav_writer.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/speaker.h"

namespace kotir {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint16_t kChannels = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;

// Byte by byte, so the file is little endian whatever the host is.
void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, static_cast<uint16_t>(value));
  Put16(out, static_cast<uint16_t>(value >> 16));
}

void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
  out.insert(out.end(), tag, tag + 4);
}

}  // namespace

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
  // RIFF sizes are 32-bit: a recording of over twelve hours cannot be written.
  if (samples.size() > (std::numeric_limits<uint32_t>::max() - kHeaderBytes) / kBlockAlign) {
    return false;
  }
  const auto data_bytes = static_cast<uint32_t>(samples.size() * kBlockAlign);

  std::vector<uint8_t> header;
  header.reserve(kHeaderBytes);
  PutTag(header, "RIFF");
  Put32(header, kHeaderBytes - 8 + data_bytes);
  PutTag(header, "WAVE");
  PutTag(header, "fmt ");
  Put32(header, 16);  // size of the PCM format block
  Put16(header, 1);   // PCM
  Put16(header, kChannels);
  Put32(header, kAudioRate_hz);
  Put32(header, kAudioRate_hz * kBlockAlign);
  Put16(header, kBlockAlign);
  Put16(header, kBitsPerSample);
  PutTag(header, "data");
  Put32(header, data_bytes);

  std::FILE* stream = std::fopen(path.c_str(), "wb");
  if (stream == nullptr) return false;
  bool written = std::fwrite(header.data(), 1, header.size(), stream) == header.size();
  // In pieces: a recording of a long game is hundreds of megabytes.
  constexpr size_t kPieceSamples = 8192;
  std::vector<uint8_t> piece;
  piece.reserve(kPieceSamples * kBlockAlign);
  for (size_t first = 0; written && first < samples.size(); first += kPieceSamples) {
    piece.clear();
    const size_t last = std::min(samples.size(), first + kPieceSamples);
    for (size_t i = first; i < last; ++i) Put16(piece, static_cast<uint16_t>(samples[i]));
    written = std::fwrite(piece.data(), 1, piece.size(), stream) == piece.size();
  }
  // A full disk may only show when the buffer is flushed at close.
  const bool closed = std::fclose(stream) == 0;
  return written && closed;
}

}  // namespace kotir
