// The time of day as both programs take it on their command lines: HH:MM:SS.CC.
#pragma once

#include <string_view>

#include "platform/device.h"

namespace kotir {

// HH:MM:SS.CC, two digits each; false, with `time` untouched, for anything else.
bool ParseTimeOfDay(std::string_view text, TimeOfDay& time);

}  // namespace kotir
