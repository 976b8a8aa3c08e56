// The state log's lines, one writer for every device: a JSON object at every key and line
// read and at the end, so that a game on any device can be held against its replay.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kotir {

class StateLogWriter {
 public:
  // Takes each whole line, its newline included; false when it could not be written.
  using Sink = std::function<bool(std::string_view line)>;
  // The program's state as JSON object members ("Name":value,...); none or empty: no state.
  using Fields = std::function<std::string()>;

  StateLogWriter(Sink sink, Fields fields) : sink_(std::move(sink)), fields_(std::move(fields)) {}

  // {"keys":N} with the exit code at the end and the state's members; false when the sink
  // failed.
  bool Write(int keys_read, std::optional<int> exit_code = std::nullopt) const;

 private:
  Sink sink_;
  Fields fields_;
};

}  // namespace kotir
