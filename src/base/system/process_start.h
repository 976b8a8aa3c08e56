// What both programs do before anything else: make the standard streams safe to write to.
#pragma once

#include <string>
#include <vector>

namespace kotir {

// Opens /dev/null on every one of descriptors 0, 1 and 2 that is closed, so that no file or
// connection opened later takes a standard stream's number and receives its text, and
// ignores SIGPIPE, so that a reader gone away costs only the text written to it, and SIGXFSZ,
// so that a file grown to its size limit fails its write as on a full disk.
// On Windows: every stream binary, a missing one opened on NUL, and the console told UTF-8.
void PrepareProcess();

// The program's arguments after its name, as UTF-8: on Windows from the UTF-16 command line,
// since `argv` holds them in the ANSI code page, which has no room for most names.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace kotir
