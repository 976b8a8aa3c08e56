// The state log's line.
#include "base/files/state_log_writer.h"

namespace kotir {

bool StateLogWriter::Write(int keys_read, std::optional<int> exit_code) const {
  std::string line = "{\"keys\":" + std::to_string(keys_read);
  // The optional is tested and not its value, so exit code 0 is written too: {"keys":3,"exit":0}
  // after three keys without state.
  if (exit_code) line += ",\"exit\":" + std::to_string(*exit_code);
  if (fields_) {
    const std::string fields = fields_();
    if (!fields.empty()) line += "," + fields;
  }
  line += "}\n";
  return sink_(line);
}

}  // namespace kotir
