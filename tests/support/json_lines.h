// A tiny reader of the harness's JSON lines: objects, arrays, numbers, strings, literals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kotir::testing {

struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  // A pair of its own, since a std::pair would need Json complete here.
  struct Member;
  Kind kind = Kind::Null;
  double number = 0;  // also 1 or 0 for a Bool
  std::string text;   // UTF-8
  std::vector<Json> items;
  std::vector<Member> members;

  bool has(std::string_view name) const;
  // Throws std::out_of_range for a missing member or item, so a bad test fails loudly.
  const Json& operator[](std::string_view name) const;
  const Json& operator[](size_t index) const { return items.at(index); }
  // A table of the game, counted from 1 as the game counts.
  const Json& at1(int index) const { return items.at(static_cast<size_t>(index - 1)); }
};

struct Json::Member {
  std::string first;
  Json second;
};

// Throws std::runtime_error on text that is no JSON.
Json ParseJson(std::string_view text);
// One value per non-empty line of the file; an empty list when the file cannot be read.
std::vector<Json> ReadJsonLines(const std::string& path);

}  // namespace kotir::testing
