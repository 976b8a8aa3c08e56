// The language of the game's texts: the original's Russian, or English. Only texts follow it;
// the game's state, its tones and its keys are the same in both.
#pragma once

#include <string_view>

namespace kotir {

enum class Language { kRussian, kEnglish };

// The original's, and the language of every run that chooses none.
inline constexpr Language kDefaultLanguage = Language::kRussian;

// "ru" or "en", as the command lines, the settings file, recordings and the page write it.
inline bool ParseLanguage(std::string_view code, Language& language) {
  if (code == "ru") {
    language = Language::kRussian;
  } else if (code == "en") {
    language = Language::kEnglish;
  } else {
    return false;
  }
  return true;
}

inline const char* LanguageCode(Language language) {
  return language == Language::kEnglish ? "en" : "ru";
}

}  // namespace kotir
