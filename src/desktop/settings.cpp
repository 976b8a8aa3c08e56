// Reading and atomically replacing the settings file.
#include "desktop/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/files/file_calls.h"
#include "base/files/new_file.h"
#include "base/messages/messages.h"
#include "base/text/printable.h"
#include "desktop/xdg_dirs.h"

namespace kotir {

namespace fs = std::filesystem;

namespace {

// Turns the window's settings into lines of text and back, and keeps them in one small file.
// Loading reads the file whole and parses it into a separate copy, so one bad line leaves all the
// defaults in place and becomes a warning. Saving writes a complete new file in the same folder,
// syncs it and renames it over the old one, and removes it when a step after its creation fails.
// Errors of the system calls are worded from errno, so each must be reported before another call.
constexpr size_t kMaxSettingsBytes = 4096;
constexpr const char* kFolder = "kotir";
constexpr const char* kFile = "settings";

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Exact lower-case words only; `value` is left alone when the text is neither.
bool ParseBool(std::string_view text, bool& value) {
  if (text != "true" && text != "false") return false;
  value = text == "true";
  return true;
}

// errno is read before anything else can change it.
std::string SystemError(const char* what, const std::string& path) {
  const int error = errno;
  return Tr(what, {path}) + ": " + ErrorText(error);
}

}  // namespace

bool ParseWindowScale(std::string_view text, WindowScale& scale) {
  if (text == "auto") {
    scale = {};
  } else if (text == "fit") {
    scale = {WindowScale::Kind::kFit, 0};
  } else {
    // Two digits at most keep `factor` within 99, so it cannot overflow; refusing a leading zero
    // rules out "0" and "08". "16" builds 1, then 1 * 10 + 6 = 16 and passes; "17" is stopped by
    // the bound below.
    if (text.empty() || text.size() > 2 || text[0] == '0') return false;
    int factor = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return false;
      factor = factor * 10 + (c - '0');
    }
    if (factor > kMaxWholeScale) return false;
    scale = {WindowScale::Kind::kWhole, factor};
  }
  return true;
}

// Gives the very words that ParseWindowScale takes, so a saved scale reads back equal.
std::string WindowScaleText(const WindowScale& scale) {
  switch (scale.kind) {
    case WindowScale::Kind::kWhole:
      return std::to_string(scale.factor);
    case WindowScale::Kind::kFit:
      return "fit";
    case WindowScale::Kind::kAuto:
      break;
  }
  return "auto";
}

// The first line starts with '#', which ParseSettings skips; the keys here must stay the ones it
// knows, since an unknown key makes it refuse the whole file.
std::string FormatSettings(const Settings& settings) {
  return std::string("# The window of kotir: fullscreen true|false, scale auto|fit|1..") +
         std::to_string(kMaxWholeScale) + ", mute true|false, language ru|en.\n" +
         "fullscreen=" + (settings.fullscreen ? "true" : "false") + "\n" +
         "scale=" + WindowScaleText(settings.scale) + "\n" +
         "mute=" + (settings.mute ? "true" : "false") + "\n" +
         "language=" + LanguageCode(settings.language) + "\n";
}

bool ParseSettings(std::string_view text, Settings& settings, std::string& error) {
  // Filled instead of `settings`, which is assigned only after the last line has passed: a failure
  // halfway changes nothing for the caller.
  Settings parsed;
  bool seen_fullscreen = false, seen_scale = false, seen_mute = false, seen_language = false;
  // The count goes up for blank and comment lines too, so the number in a message is the one an
  // editor shows.
  for (int number = 1; !text.empty(); ++number) {
    const size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line[0] == '#') continue;
    const std::string where = std::to_string(number);
    // The first '=' splits the line: "scale=2=3" has the value "2=3", which is then refused as a
    // bad scale.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      error = Tr("line %s: no key=value", {where});
      return false;
    }
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    bool* seen = nullptr;
    bool good = false;
    if (key == "fullscreen") {
      seen = &seen_fullscreen;
      good = ParseBool(value, parsed.fullscreen);
    } else if (key == "scale") {
      seen = &seen_scale;
      good = ParseWindowScale(value, parsed.scale);
    } else if (key == "mute") {
      seen = &seen_mute;
      good = ParseBool(value, parsed.mute);
    } else if (key == "language") {
      seen = &seen_language;
      good = ParseLanguage(value, parsed.language);
    } else {
      error = Tr("line %s: unknown key '%s'", {where, Printable(key, kMaxShownChars)});
      return false;
    }
    // Tested before the value, so a second "mute=maybe" is reported as given twice, not as a bad
    // value.
    if (*seen) {
      error = Tr("line %s: %s is given twice", {where, key});
      return false;
    }
    *seen = true;
    if (!good) {
      error = Tr("line %s: bad %s '%s'", {where, key, Printable(value, kMaxShownChars)});
      return false;
    }
  }
  settings = parsed;
  return true;
}

fs::path SettingsFile(const fs::path& config_home) { return config_home / kFolder / kFile; }

Settings LoadSettings(const fs::path& config_home, std::string& warning) {
  warning.clear();
  const fs::path file = SettingsFile(config_home);
  std::string text, error;
  Settings settings;
  switch (ReadConfigFile(file, kMaxSettingsBytes, text)) {
    // No file is no fault: the defaults come back with an empty warning.
    case ConfigRead::kMissing:
      return settings;
    case ConfigRead::kUnreadable:
      warning = Tr("cannot read the settings %s; the defaults hold", {Printable(file.string())});
      return settings;
    case ConfigRead::kRead:
      break;
  }
  if (!ParseSettings(text, settings, error)) {
    warning = Tr("damaged settings %s (%s); the defaults hold", {Printable(file.string()), error});
  }
  return settings;
}

bool SaveSettings(const fs::path& config_home, const Settings& settings, std::string& error) {
  if (!MakeFolders(config_home)) {
    error = SystemError(TrMark("cannot make %s"), config_home.string());
    return false;
  }
  const ScopedFd config(OpenFolder(config_home));
  // When the first open failed the second is not tried, so errno still tells of the first for the
  // message below.
  const ScopedFd folder(config.get() < 0 ? -1 : OpenOwnFolder(config.get(), kFolder, 0700));
  if (folder.get() < 0) {
    error = SystemError(TrMark("cannot open %s"), (config_home / kFolder).string());
    return false;
  }
  // The process id keeps two running programs from sharing a name, and the number added to it
  // steps past names already taken.
  const std::string stem = std::string(kFile) + ".new-" + std::to_string(ProcessId()) + "-";
  std::string temporary;
  const int fd = CreateFirstFreeFile(
      folder.get(), [&](int n) { return stem + std::to_string(n); }, temporary);
  if (fd < 0) {
    error = SystemError(TrMark("cannot write in %s"), (config_home / kFolder).string());
    return false;
  }
  // Synced before the rename; otherwise a power cut could leave the settings' name on a file whose
  // contents never reached the disk.
  bool written = WriteAll(fd, FormatSettings(settings)) && SyncFile(fd);
  // close stands first so that it runs even after a failed write; its own failure counts as a
  // failed save.
  written = close(fd) == 0 && written;
  // The rename replaces a link named like the file, never what it points to.
  if (!written || !RenameAt(folder.get(), temporary, kFile)) {
    // Worded before the temporary file is removed, since that call may change errno.
    error = SystemError(TrMark("cannot save %s"), SettingsFile(config_home).string());
    RemoveAt(folder.get(), temporary);
    return false;
  }
  // The new name lasts only once the folder is on disk too.
  SyncFolder(folder.get());
  return true;
}

}  // namespace kotir
