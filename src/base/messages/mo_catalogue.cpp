// The .mo layout: a magic word, a revision, the number of strings, and two tables of (length,
// offset) pairs, originals sorted by their bytes and translations in the same order. Every
// string is followed by a NUL.
#include "base/messages/mo_catalogue.h"

#include <cstring>

namespace kotir {

namespace {

constexpr uint32_t kMagic = 0x950412DE;
constexpr uint32_t kMagicSwapped = 0xDE120495;
constexpr size_t kHeaderBytes = 28;

uint32_t LittleEndianWord(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

uint32_t Swapped(uint32_t word) {
  return (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
}

}  // namespace

std::optional<MoCatalogue> MoCatalogue::Read(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderBytes) return std::nullopt;
  const uint32_t magic = LittleEndianWord(bytes, 0);
  if (magic != kMagic && magic != kMagicSwapped) return std::nullopt;
  const MoCatalogue header(bytes, magic == kMagicSwapped, 0, 0, 0);
  // Only the major revision 0 has this layout; minor revisions add what this reader ignores.
  if (header.Word(4) >> 16 != 0) return std::nullopt;
  const MoCatalogue catalogue(bytes, header.swapped_, header.Word(8), header.Word(12),
                              header.Word(16));
  // Every pair of both tables, and every string with its NUL, lies within the bytes.
  const uint64_t table_bytes = uint64_t{catalogue.count_} * 8;
  for (const uint32_t table : {catalogue.originals_, catalogue.translations_}) {
    if (table % 4 != 0 || table + table_bytes > bytes.size()) return std::nullopt;
    for (uint32_t i = 0; i < catalogue.count_; ++i) {
      const uint64_t length = catalogue.Word(table + size_t{i} * 8);
      const uint64_t offset = catalogue.Word(table + size_t{i} * 8 + 4);
      if (offset + length >= bytes.size() || bytes[offset + length] != 0) return std::nullopt;
    }
  }
  return catalogue;
}

uint32_t MoCatalogue::Word(size_t offset) const {
  const uint32_t word = LittleEndianWord(bytes_, offset);
  return swapped_ ? Swapped(word) : word;
}

std::string_view MoCatalogue::Entry(uint32_t table, uint32_t index) const {
  const size_t pair = table + size_t{index} * 8;
  return {reinterpret_cast<const char*>(bytes_.data()) + Word(pair + 4), Word(pair)};
}

std::string_view MoCatalogue::Original(uint32_t index) const { return Entry(originals_, index); }

std::string_view MoCatalogue::Translation(uint32_t index) const {
  return Entry(translations_, index);
}

const char* MoCatalogue::Find(std::string_view original) const {
  if (original.empty()) return nullptr;
  // Sorted as strcmp sorts, which is std::string_view's order on these bytes.
  uint32_t low = 0, high = count_;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const int order = Original(middle).compare(original);
    if (order == 0) return Translation(middle).data();
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return nullptr;
}

}  // namespace kotir
