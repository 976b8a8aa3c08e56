// Reading a compiled message catalogue (a GNU .mo file) held in memory, for the browser build,
// which has no gettext of its own but the same catalogues built into the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kotir {

class MoCatalogue {
 public:
  // The catalogue in `bytes`, which must outlive it; none when they are no .mo file or a table
  // in it reaches past their end.
  static std::optional<MoCatalogue> Read(std::span<const uint8_t> bytes);

  // The translation of `original`, or nullptr when the catalogue has none. The empty original
  // is the catalogue's header, and never a message.
  const char* Find(std::string_view original) const;

  uint32_t size() const { return count_; }
  // The index-th original and its translation, in the catalogue's (sorted) order.
  std::string_view Original(uint32_t index) const;
  std::string_view Translation(uint32_t index) const;

 private:
  MoCatalogue(std::span<const uint8_t> bytes, bool swapped, uint32_t count, uint32_t originals,
              uint32_t translations)
      : bytes_(bytes),
        swapped_(swapped),
        count_(count),
        originals_(originals),
        translations_(translations) {}
  uint32_t Word(size_t offset) const;
  std::string_view Entry(uint32_t table, uint32_t index) const;

  std::span<const uint8_t> bytes_;
  bool swapped_;
  uint32_t count_;
  uint32_t originals_;
  uint32_t translations_;
};

}  // namespace kotir
