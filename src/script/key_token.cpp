// Keys to script tokens.
#include "script/key_token.h"

#include <array>
#include <string_view>

#include "base/formats/cp866.h"
#include "base/formats/utf8.h"

namespace kotir {

namespace {

struct KeyName {
  uint8_t code;  // the character code, or the scan code of an extended key
  std::string_view name;
};

constexpr std::array<KeyName, 5> kCharacterNames = {
    {{13, "Enter"}, {9, "Tab"}, {27, "Esc"}, {8, "Backspace"}, {32, "Space"}}};

constexpr std::array<KeyName, 20> kExtendedNames = {{
    {scan::Del, "Del"},   {scan::Ins, "Ins"},     {scan::Home, "Home"}, {scan::End, "End"},
    {scan::PgUp, "PgUp"}, {scan::PgDn, "PgDn"},   {scan::Up, "Up"},     {scan::Down, "Down"},
    {scan::Left, "Left"}, {scan::Right, "Right"}, {scan::F1, "F1"},     {scan::F2, "F2"},
    {scan::F3, "F3"},     {scan::F4, "F4"},       {scan::F5, "F5"},     {scan::F6, "F6"},
    {scan::F7, "F7"},     {scan::F8, "F8"},       {scan::F9, "F9"},     {scan::F10, "F10"},
}};

constexpr std::string_view kAltKeys = "abcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

std::string KeyToken(KeyEvent key) {
  if (key.ascii == 0) {
    for (const KeyName& named : kExtendedNames) {
      if (named.code == key.scan) return std::string(named.name);
    }
    for (char c : kAltKeys) {
      if (AltScanCode(c) == key.scan) return "Alt-" + std::string(1, c);
    }
    return "ext:" + std::to_string(key.scan);
  }
  for (const KeyName& named : kCharacterNames) {
    if (named.code == key.ascii) return std::string(named.name);
  }
  const char32_t cp = Cp866ToUnicode(key.ascii);
  // Control codes and the no-break space would not read back as themselves or would be
  // invisible; '*' alone is a repeat, and '#' opens a comment line in a script file.
  if (cp < 0x20 || cp == 0x7F || cp == 0xA0 || cp == '*' || cp == '#') {
    return "code:" + std::to_string(key.ascii);
  }
  std::string token;
  AppendUtf8(token, cp);
  return token;
}

}  // namespace kotir
