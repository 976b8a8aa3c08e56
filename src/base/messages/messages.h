// The program's own messages (its help, its errors, the titles of its tables) in the player's
// language: English as the sources have them, or a translation from the catalogues in po/.
// The game's own texts are not messages: they stay the original's whatever the locale.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kotir {

// The catalogues' name: <locale folder>/<language>/LC_MESSAGES/kotir.mo.
inline constexpr const char* kMessageDomain = "kotir";

// Marks a text for the catalogues where it is defined, when Tr() is called where it is shown.
constexpr const char* TrMark(const char* english) { return english; }

// The text in the player's language; `english` itself when the catalogue has no translation.
const char* Tr(const char* english);

// The same for a text with arguments: each %s takes the next one, %1$s, %2$s... name one (so
// that a translation may put them in another order), and %% is a single %.
std::string Tr(const char* english, std::initializer_list<std::string_view> args);

// The native programs: the messages follow the locale's LC_MESSAGES category (LC_ALL,
// LC_MESSAGES, LANG, and LANGUAGE's list), from the catalogues beside `executable` (see
// FindLocaleFolder). Nothing else of the locale is taken, so that numbers, character classes
// and everything the game shows stay the C library's defaults.
void StartMessages(const std::filesystem::path& executable);

// Where the catalogues for `executable` are: the installed locale folder beside the program's
// folder (../share/locale from bin/, so that a moved installation keeps its messages), else
// locale/ in the program's own folder, as the build tree has it. The first is the answer when
// neither holds a catalogue of ours; empty for an empty path.
std::filesystem::path FindLocaleFolder(const std::filesystem::path& executable);

// The browser build, which has no locale: the page names the language, "ru" for Russian, and
// anything else means English.
void UseMessageLanguage(std::string_view language);

}  // namespace kotir
