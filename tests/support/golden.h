// Golden pictures: screenshots kept in tests/golden that a run must reproduce pixel for pixel.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kotir::testing {

// The folder of the kept pictures in the source tree.
std::filesystem::path GoldenDir();

// Whether the PNG `actual` shows exactly the picture `golden_dir`/NAME.png. When it does not,
// or when there is no such picture yet, `actual` is copied beside it as NAME.actual.png, to be
// looked at and, once it is right, renamed over it; a match removes a stale copy.
::testing::AssertionResult MatchesGolden(const std::filesystem::path& actual,
                                         const std::string& name,
                                         const std::filesystem::path& golden_dir = GoldenDir());

}  // namespace kotir::testing
