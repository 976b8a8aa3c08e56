// The speaker's recording as a WAV file: 48 kHz, mono, 16-bit, written as it is made.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace kotir {

class WavWriter {
 public:
  // The speaker's own rate, which the headless device holds it to.
  static constexpr int kRate_hz = 48000;
  // The most samples a WAV file can hold, its sizes being 32-bit: about 12 h 25 min.
  static constexpr uint64_t kMaxFrames = (uint64_t{UINT32_MAX} - 36) / 2;

  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter() { Close(); }

  // Creates the file with the header of an empty recording that may grow to `max_frames`;
  // false when the file cannot be made.
  bool Open(const std::string& path, uint64_t max_frames = kMaxFrames);
  // Appends samples; false on a write error, or when they would pass max_frames, in which
  // case none of them is written.
  bool Append(std::span<const int16_t> samples);
  // Puts the final sizes into the header and closes the file; false if any write failed.
  // Does nothing and returns true when no file is open.
  bool Close();

  bool is_open() const { return file_ != nullptr; }
  uint64_t frames() const { return frames_; }
  uint64_t frames_left() const { return max_frames_ - frames_; }

 private:
  std::FILE* file_ = nullptr;
  uint64_t frames_ = 0;
  uint64_t max_frames_ = 0;
  bool failed_ = false;
  std::vector<uint8_t> piece_;  // the bytes of the samples being written, reused
};

// A whole recording at once.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples);

}  // namespace kotir
