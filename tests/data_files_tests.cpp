// Finding data files: the current folder as the original had it, then an installation laid out
// in a fresh temporary prefix (so every case is also a moved installation), then the folder of
// the executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/data_files.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "Kotir.PCX";

// What lies where, relative to the prefix; the executable is bin/kotir, the current folder
// is play/.
enum class Entry { File, Folder, LinkToFile, BrokenLink };
struct Placed {
  std::string path;
  Entry entry;
};

struct Case {
  const char* what;
  std::vector<Placed> layout;
  std::string name;
  std::string expected;  // relative to the prefix, or a bare name when it starts with '='
};

class DataFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = fs::current_path(); }
  void TearDown() override { fs::current_path(previous_); }

  void Lay(const std::vector<Placed>& layout) {
    fs::remove_all(prefix_);
    for (const char* folder : {"bin", "share/kotir", "play", "elsewhere"}) {
      fs::create_directories(prefix_ / folder);
    }
    std::ofstream(prefix_ / "bin/kotir") << "program";
    std::ofstream(prefix_ / "elsewhere/picture") << "picture";
    for (const Placed& placed : layout) {
      const fs::path path = prefix_ / placed.path;
      switch (placed.entry) {
        case Entry::File:
          std::ofstream(path) << "picture";
          break;
        case Entry::Folder:
          fs::create_directories(path);
          break;
        case Entry::LinkToFile:
          fs::create_symlink(prefix_ / "elsewhere/picture", path);
          break;
        case Entry::BrokenLink:
          fs::create_symlink(prefix_ / "elsewhere/nothing", path);
          break;
      }
    }
    fs::current_path(prefix_ / "play");
  }

  // Laid anew for each case inside a folder of the test's own, so that no other program can
  // take the name between two cases.
  const testing::TempDir dir_{"kotir-data"};
  const fs::path prefix_ = dir_ / "prefix";
  fs::path previous_;
};

TEST_F(DataFilesTest, TheCurrentFolderFirstThenTheInstallationThenTheProgramsFolder) {
  const std::string name = kName;
  const std::vector<Case> cases = {
      {"the current folder wins, under the name as given",
       {{"play/Kotir.PCX", Entry::File},
        {"share/kotir/Kotir.PCX", Entry::File},
        {"bin/Kotir.PCX", Entry::File}},
       name,
       "=Kotir.PCX"},
      {"whatever the current folder holds by that name is the original's to open",
       {{"play/Kotir.PCX", Entry::Folder}, {"share/kotir/Kotir.PCX", Entry::File}},
       name,
       "=Kotir.PCX"},
      {"then the installed data folder",
       {{"share/kotir/Kotir.PCX", Entry::File}, {"bin/Kotir.PCX", Entry::File}},
       name,
       "share/kotir/Kotir.PCX"},
      {"a link there to the picture counts",
       {{"share/kotir/Kotir.PCX", Entry::LinkToFile}},
       name,
       "share/kotir/Kotir.PCX"},
      {"then the program's own folder, as in a build tree",
       {{"bin/Kotir.PCX", Entry::File}},
       name,
       "bin/Kotir.PCX"},
      {"a folder or broken link in the data folder is passed over",
       {{"share/kotir/Kotir.PCX", Entry::Folder}, {"bin/Kotir.PCX", Entry::File}},
       name,
       "bin/Kotir.PCX"},
      {"a broken link in the current folder does not hide the installation",
       {{"play/Kotir.PCX", Entry::BrokenLink}, {"share/kotir/Kotir.PCX", Entry::File}},
       name,
       "share/kotir/Kotir.PCX"},
      {"nowhere: the bare name, so that opening it fails as it always did",
       {{"share/kotir/Kotir.PCX", Entry::BrokenLink}, {"elsewhere/Kotir.PCX", Entry::File}},
       name,
       "=Kotir.PCX"},
      {"a name with a folder in it is not looked for elsewhere",
       {{"share/kotir/Kotir.PCX", Entry::File}},
       "../share/kotir/Kotir.PCX",
       "=../share/kotir/Kotir.PCX"},
      {"the name's case is kept", {{"share/kotir/kotir.pcx", Entry::File}}, name, "=Kotir.PCX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lay(c.layout);
    const std::string found = FindDataFile(c.name, prefix_ / "bin/kotir");
    if (c.expected.starts_with('=')) {
      EXPECT_EQ(found, c.expected.substr(1));
    } else {
      EXPECT_EQ(found, (prefix_ / c.expected).string());
    }
  }
}

TEST_F(DataFilesTest, WithoutAKnownExecutableOnlyTheCurrentFolderIsSearched) {
  Lay({{"bin/Kotir.PCX", Entry::File}, {"share/kotir/Kotir.PCX", Entry::File}});
  EXPECT_EQ(FindDataFile(kName, fs::path()), kName);
}

TEST(ExecutablePath, IsTheRunningProgramsOwnFile) {
  const fs::path path = ExecutablePath();
  EXPECT_TRUE(path.is_absolute()) << path;
  EXPECT_EQ(path.filename(), "data_files_tests");
  EXPECT_TRUE(fs::is_regular_file(path)) << path;
}

}  // namespace
}  // namespace kotir
