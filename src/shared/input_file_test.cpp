/*
 * Runs loadFile and releaseMappedPages against real files, a FIFO and a pipe, and compares the
 * text or the reason with what the test itself wrote. Each test works in its own directory, named
 * with the process id so that runs side by side do not collide. The directory is removed at the
 * start as well as at the end, because a failed ASSERT leaves the test before its last line.
 */
#include "shared/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

// Released pages of a mapped file read back as they were; a text that was
// read, not mapped, is left alone.
TEST(ReleaseMappedPages, TheTextReadsTheSameAfterwards) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tagsnp-release-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string text;
  // Grows past 3 MiB so that loadFile maps the file, which the ASSERT below requires; the numbered
  // names differ, so a page coming back from the wrong offset would show.
  for (int i = 0; text.size() < (3u << 20); ++i) text += "rs" + std::to_string(i) + "\n";
  std::ofstream((dir / "names").string()) << text;
  std::string reason;
  const auto mapped = loadFile((dir / "names").string(), reason);
  ASSERT_TRUE(mapped && mapped->mapping) << reason;
  ASSERT_EQ(mapped->text(), text);
  // Neither end lies on a page boundary: with 4096-byte pages, those wholly inside run from 8192
  // to 1998848.
  releaseMappedPages(*mapped, 5000, 2000000);
  EXPECT_EQ(mapped->text(), text);
  releaseMappedPages(*mapped, 0, text.size());
  EXPECT_EQ(mapped->text(), text);
  InputFile read{"read", std::vector<char>(text.begin(), text.end()), {}};
  releaseMappedPages(read, 0, text.size());
  EXPECT_EQ(read.text(), text);
  std::filesystem::remove_all(dir);
}

TEST(LoadFile, TellsAFifoWithoutAWriterFromAPipeWhoseWriterHasFinished) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tagsnp-fifo-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string reason;
  // No writer: an error, not a wait forever.
  EXPECT_FALSE(loadFile(fifo, reason));
  EXPECT_EQ(reason, "nothing is writing to this FIFO");
  // A writer that wrote and left: every byte, none taken by the probe.
  {
    // A non-blocking open for reading succeeds without a writer and must come first, since the
    // blocking open for writing waits for a reader. Held open until loadFile returns, it keeps the
    // 7 bytes in the FIFO after the writer closes.
    const int keep = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "people\n", 7), 7);
    ::close(writer);
    const auto file = loadFile(fifo, reason);
    ::close(keep);
    ASSERT_TRUE(file) << reason;
    EXPECT_EQ(file->text(), "people\n");
  }
  // A pipe, as <(cmd) gives, whose writer finished without a word: empty.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[1]);
  const auto empty = loadFile("/proc/self/fd/" + std::to_string(ends[0]), reason);
  ::close(ends[0]);
  ASSERT_TRUE(empty) << reason;
  EXPECT_EQ(empty->text(), "");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tagsnp
