// The speaker's recording as a canonical 44-byte-header PCM WAV file. The header is written
// first for an empty recording and given its sizes at the end, so that the samples go to the
// file as they come and no recording is ever held whole in memory.
#include "base/formats/wav_writer.h"

#include <algorithm>

#include "base/files/file_calls.h"

namespace kotir {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint16_t kChannels = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
constexpr long kRiffSizeOffset = 4;
constexpr long kDataSizeOffset = 40;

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

std::vector<uint8_t> Header(uint32_t data_bytes) {
  std::vector<uint8_t> header;
  header.reserve(kHeaderBytes);
  PutTag(header, "RIFF");
  Put32(header, kHeaderBytes - 8 + data_bytes);
  PutTag(header, "WAVE");
  PutTag(header, "fmt ");
  Put32(header, 16);  // size of the PCM format block
  Put16(header, 1);   // PCM
  Put16(header, kChannels);
  Put32(header, WavWriter::kRate_hz);
  Put32(header, WavWriter::kRate_hz * kBlockAlign);
  Put16(header, kBlockAlign);
  Put16(header, kBitsPerSample);
  PutTag(header, "data");
  Put32(header, data_bytes);
  return header;
}

bool WriteAll(std::FILE* file, const std::vector<uint8_t>& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool PutSizeAt(std::FILE* file, long offset, uint32_t value) {
  std::vector<uint8_t> bytes;
  Put32(bytes, value);
  return std::fseek(file, offset, SEEK_SET) == 0 && WriteAll(file, bytes);
}

}  // namespace

bool WavWriter::Open(const std::string& path, uint64_t max_frames) {
  Close();
  file_ = OpenStream(path, "wb");
  if (file_ == nullptr) return false;
  frames_ = 0;
  max_frames_ = std::min(max_frames, kMaxFrames);
  failed_ = !WriteAll(file_, Header(0));
  return true;
}

bool WavWriter::Append(std::span<const int16_t> samples) {
  if (file_ == nullptr || failed_ || samples.size() > frames_left()) return false;
  constexpr size_t kPieceSamples = 8192;
  for (size_t first = 0; first < samples.size() && !failed_; first += kPieceSamples) {
    piece_.clear();
    const size_t last = std::min(samples.size(), first + kPieceSamples);
    for (size_t i = first; i < last; ++i) Put16(piece_, static_cast<uint16_t>(samples[i]));
    failed_ = !WriteAll(file_, piece_);
  }
  frames_ += samples.size();
  return !failed_;
}

bool WavWriter::Close() {
  if (file_ == nullptr) return true;
  const auto data_bytes = static_cast<uint32_t>(frames_ * kBlockAlign);
  bool written = !failed_ && std::fflush(file_) == 0 &&
                 PutSizeAt(file_, kRiffSizeOffset, kHeaderBytes - 8 + data_bytes) &&
                 PutSizeAt(file_, kDataSizeOffset, data_bytes);
  // A full disk may only show when the buffer is flushed at close.
  written = std::fclose(file_) == 0 && written;
  file_ = nullptr;
  return written;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
  WavWriter writer;
  if (!writer.Open(path)) return false;
  const bool appended = writer.Append(samples);
  return writer.Close() && appended;
}

}  // namespace kotir
