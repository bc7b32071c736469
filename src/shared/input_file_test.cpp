#include "shared/input_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tagsnp {
namespace {

TEST(LoadFile, ReadsWholeFilesAndRefusesDirectories) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tagsnp-input-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string path = (dir / "in").string();
  std::string big(200000, 'A');
  std::ofstream(path) << big;
  std::string reason;
  auto file = loadFile(path, reason);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->text(), big);
  EXPECT_FALSE(loadFile(dir.string(), reason));
  EXPECT_EQ(reason, "Is a directory");
  EXPECT_FALSE(loadFile((dir / "absent").string(), reason));
  EXPECT_EQ(reason, "No such file or directory");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tagsnp
