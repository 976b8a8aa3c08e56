// What both programs do before anything else: make the standard streams safe to write to.
#pragma once

namespace kotir {

// Opens /dev/null on every one of descriptors 0, 1 and 2 that is closed, so that no file or
// connection opened later takes a standard stream's number and receives its text, and
// ignores SIGPIPE, so that a reader gone away costs only the text written to it, and SIGXFSZ,
// so that a file grown to its size limit fails its write as on a full disk.
void PrepareProcess();

}  // namespace kotir
