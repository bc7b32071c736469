/*
 * Exercises OutputFile, replaceFile and OutputSet on real files, in a scratch directory that the
 * fixture makes for each test and removes after it. A test usually lays down older files, writes
 * through the code under test, then judges by what the directory holds: contents, mode, links and
 * the number of entries. That number matters because a temporary's name is random, so a leftover
 * one shows only as an entry too many. The signal test forks, since the process that owns the
 * temporaries has to die.
 */
#include "shared/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "shared/diagnostics.h"

namespace tagsnp {
namespace {

// A file that cannot be opened reads as "", so a missing file fails a comparison with non-empty
// text instead of throwing.
std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

class OutputFileTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep tests that run at the same time apart. Clearing comes
  // first because an earlier process with the same id may have left files that would upset the
  // entry counts.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tagsnp-output-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Counts direct children only, dot files included, so a temporary is seen but a file inside a
  // subdirectory is not.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_),
                                                  std::filesystem::directory_iterator()));
  }
  std::filesystem::path dir_;
};

TEST_F(OutputFileTest, ReplacesWholeAndLeavesNoTemporary) {
  std::string path = (dir_ / "report").string();
  // Longer than the new text, so that writing over it in place would leave its tail behind.
  std::ofstream(path) << "an older and longer report\n";
  replaceFile(path, "new\n");
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "new\n");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(OutputFileTest, ReplacesWhatASymbolicLinkLeadsTo) {
  std::filesystem::create_directory(dir_ / "reports");
  std::ofstream(dir_ / "reports" / "kept") << "old\n";
  // The link's text is relative to the directory of the link, not to the working directory;
  // followLinks has to join the two to reach the file.
  std::filesystem::create_symlink("reports/kept", dir_ / "link");
  replaceFile((dir_ / "link").string(), "new\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link"));
  std::ifstream in(dir_ / "reports" / "kept");
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "new\n");
  // Here stat() on the link fails, as its target does not exist yet, but the link must still be
  // followed to learn which name to create.
  std::filesystem::create_symlink("reports/later", dir_ / "dangling");
  replaceFile((dir_ / "dangling").string(), "created\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "dangling"));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "reports" / "later"));
}

TEST_F(OutputFileTest, FailsOnDirectoryOrMissingDirectory) {
  std::filesystem::create_directory(dir_ / "report");
  // A directory is refused before any temporary is made; in the next case mkstemp itself fails, as
  // there is no directory to hold one. The single entry left is the directory "report".
  EXPECT_THROW(replaceFile((dir_ / "report").string(), "x"), Error);
  EXPECT_THROW(replaceFile((dir_ / "missing" / "report").string(), "x"), Error);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(OutputFileTest, KeepsTheModeOfAnExistingTarget) {
  std::string path = (dir_ / "report").string();
  std::ofstream(path) << "old\n";
  ::chmod(path.c_str(), 0640);
  // mkstemp creates its file with mode 0600, so 0640 can only come from the fchmod in finish().
  replaceFile(path, "new\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(OutputFileTest, AnUncommittedFileLeavesTheTargetAndNoTemporary) {
  std::string path = (dir_ / "report").string();
  std::ofstream(path) << "old\n";
  {
    OutputFile file(path);
    file.write(std::string(3 << 20, 'x'));  // past the buffer: on disk already
    // Even a finished file, synced and closed, is still a temporary: without a commit the
    // destructor at the end of this block unlinks it.
    file.finish();
  }
  EXPECT_EQ(contentOf(path), "old\n");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(OutputFileTest, ALinkPlantedWhereATemporaryMightBeIsLeftAlone) {
  // Links at the names a predictable temporary would take: this process's
  // id and the patterns of its old temporaries lead to a file to protect.
  const std::string victim = (dir_ / "victim").string();
  std::ofstream(victim) << "keep\n";
  const std::string path = (dir_ / "p.people.txt").string();
  const std::string pid = std::to_string(::getpid());
  for (const std::string& name :
       {path + ".tmp." + pid, path + ".tmp", (dir_ / ".p.people.txt.tmp").string()})
    std::filesystem::create_symlink(victim, name);
  // The real temporary is ".p.people.txt." and six random characters, created exclusively, so a
  // link that already had that name would not be opened.
  OutputFile file(path);
  file.write("new\n");
  file.commit();
  EXPECT_EQ(contentOf(path), "new\n");
  EXPECT_EQ(contentOf(victim), "keep\n");
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(entries(), 5u);  // the victim, three links, the new file
}

TEST_F(OutputFileTest, ASignalEndingTheRunRemovesEveryTemporary) {
  // One file, and more than a run of many loci holds at once.
  for (int files : {1, 300}) {
    SCOPED_TRACE(files);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::string path = (dir_ / "report").string();
    std::ofstream(path) << "old\n";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::vector<std::unique_ptr<OutputFile>> outputs;
      for (int i = 0; i < files; ++i) {
        // Only the first output has an existing target. The others are new names that never appear
        // themselves, so 300 files give 301 entries: one target and 300 temporaries.
        outputs.push_back(std::make_unique<OutputFile>(i == 0 ? path : path + std::to_string(i)));
        // 3 MiB exceeds the 1 MiB buffer and goes straight to disk, while 10 bytes stay in memory:
        // temporaries with and without content must both go.
        outputs.back()->write(std::string(i == 0 ? 3 << 20 : 10, 'x'));
      }
      (void)!::write(ready[1], "r", 1);
      // The child never leaves this loop, so no destructor runs and only the signal handling can
      // remove its files.
      for (;;) ::pause();
    }
    char byte;
    // Blocks until the child has created all its outputs; counting or killing earlier would race
    // with their creation.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(entries(), static_cast<std::size_t>(files) + 1);  // the target and the temporaries
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must die of the signal itself, not exit with a code, so that a parent process sees
    // why it ended.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(contentOf(path), "old\n");
    EXPECT_EQ(entries(), 1u);
    ::close(ready[0]);
    ::close(ready[1]);
  }
}

TEST_F(OutputFileTest, ASetRemovesItsStaleFilesWithItsCommitOnly) {
  // A stale file, a link (which goes, not what it leads to) and a path
  // that is not there; uncommitted, the set removes nothing.
  const std::string report = (dir_ / "report").string();
  const auto stale = [&] {
    std::ofstream(dir_ / "legend") << "old\n";
    std::ofstream(dir_ / "victim") << "keep\n";
    std::filesystem::remove(dir_ / "link");
    std::filesystem::create_symlink("victim", dir_ / "link");
  };
  const auto removing = [&](OutputSet& set) {
    set.add(report, "the report").write("new\n");
    for (const char* name : {"legend", "link", "missing"}) set.remove((dir_ / name).string());
  };
  stale();
  {
    OutputSet set;
    removing(set);
    set.finishAdded();
  }
  // The legend, the victim and the link: the report's temporary went with the set, and no report
  // was made.
  EXPECT_EQ(entries(), 3u);
  EXPECT_EQ(contentOf(dir_ / "legend"), "old\n");
  OutputSet set;
  removing(set);
  // remove() only records the path; the file stays until commitAll().
  EXPECT_TRUE(std::filesystem::exists(dir_ / "legend"));
  set.commitAll();
  EXPECT_EQ(contentOf(report), "new\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "legend"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir_ / "link"));
  EXPECT_EQ(contentOf(dir_ / "victim"), "keep\n");
  EXPECT_EQ(entries(), 2u);
}

TEST_F(OutputFileTest, AStalePathThatCannotBeRemovedFailsTheSetBeforeAnyRename) {
  // A directory where a stale file would be, empty or not: an error naming
  // it, with every target as it was and no temporary left.
  for (bool empty : {true, false}) {
    SCOPED_TRACE(empty);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "legend");
    if (!empty) std::ofstream(dir_ / "legend" / "kept") << "kept\n";
    const std::string report = (dir_ / "report").string();
    std::ofstream(report) << "old\n";
    const std::string legend = (dir_ / "legend").string();
    // The set lives inside the try block, so it is destroyed, temporary included, before the
    // handler and the checks below run.
    try {
      OutputSet set;
      set.add(report, "the report").write("new\n");
      set.remove(legend);
      set.commitAll();
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.diagnostic.file, legend);
      EXPECT_EQ(error.diagnostic.message, "cannot remove the old file: Is a directory");
    }
    EXPECT_EQ(contentOf(report), "old\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "legend"));
    EXPECT_EQ(entries(), 2u);
  }
}

TEST_F(OutputFileTest, ASetNeverRemovesAPathItWrites) {
  // However the path is spelt, and whichever comes first.
  const std::string report = (dir_ / "report").string();
  const std::string spelt = (dir_ / "." / "report").string();
  {
    OutputSet set;
    set.add(report, "the report");
    EXPECT_THROW(set.remove(spelt), Error);
  }
  {
    OutputSet set;
    set.remove(spelt);
    // add() creates its temporary before it finds the clash, so the count of zero below also shows
    // that the throw cleaned it up.
    EXPECT_THROW(set.add(report, "the report"), Error);
  }
  EXPECT_EQ(entries(), 0u);
}

}  // namespace
}  // namespace tagsnp
