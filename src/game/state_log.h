// The game's state as JSON, for the harness's log: every field of GameState under its own
// name, so that a scripted game can be checked field by field.
#pragma once

#include <string>
#include <string_view>

namespace kotir {

// The members ("Name":value,...) of one JSON object holding every field of G, the constant
// tables included; the PCX kit's buffers and the saved exit handler are left out. Arrays
// start at index 1 as the game counts; DailyFlow runs from 0 to Day (kept within 0..500);
// texts are UTF-8.
std::string GameStateJsonFields();

// A JSON string, quotes included, of UTF-8 text.
std::string JsonString(std::string_view utf8);
// The shortest decimal text that reads back as exactly `value`; null for the infinities and
// NaN, which JSON cannot hold.
std::string JsonReal(double value);

}  // namespace kotir
