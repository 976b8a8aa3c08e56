// Where the program's data files are found, so that an installed game starts from any folder.
#pragma once

#include <filesystem>
#include <string>

namespace kotir {

// The path to open for the data file `name`. The current folder comes first, with `name` as it
// stands, exactly as the original opened it; then the installed data folder beside the
// executable's (../share/kotir/ from bin/, so that a moved installation still finds it); then
// the executable's own folder. When none has it, `name` again, so that opening it fails just as
// it always did.
std::string FindDataFile(const std::string& name);
// The same for the executable at `executable`; an empty path looks in the current folder only.
std::string FindDataFile(const std::string& name, const std::filesystem::path& executable);

// The running program's file, from /proc/self/exe; empty when that cannot be read.
std::filesystem::path ExecutablePath();

}  // namespace kotir
