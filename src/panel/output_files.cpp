#include "panel/output_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "panel/panel_error.h"

namespace tagsnp::panel {

namespace {

// A file being written under a temporary name; removed unless committed.
class StagedFile {
 public:
  explicit StagedFile(std::string finalPath)
      : finalPath_(std::move(finalPath)),
        tempPath_(finalPath_ + ".tmp." + std::to_string(getpid())) {}
  ~StagedFile() {
    if (!committed_) {
      std::remove(tempPath_.c_str());
    }
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  void write(const std::function<void(std::ostream&)>& content) {
    std::ofstream out(tempPath_, std::ios::binary | std::ios::trunc);
    if (!out) {
      fail("cannot create");
    }
    content(out);
    out.close();
    if (!out) {
      fail("cannot write");
    }
  }

  void commit() {
    if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
      fail("cannot rename " + tempPath_ + " to");
    }
    committed_ = true;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw PanelError(finalPath_, "", what + " the file: " + std::strerror(errno));
  }

  std::string finalPath_;
  std::string tempPath_;
  bool committed_ = false;
};

}  // namespace

void writePanelFiles(const std::string& prefix, const Panel& panel) {
  std::vector<std::unique_ptr<StagedFile>> files;
  const auto stage = [&](const std::string& suffix,
                         const std::function<void(std::ostream&)>& content) {
    files.push_back(std::make_unique<StagedFile>(prefix + suffix));
    files.back()->write(content);
  };

  stage(".people.txt", [&](std::ostream& out) {
    for (std::size_t row = 0; row < panel.haplotypes.size(); ++row) {
      out << panel.labels[row] << '\t' << panel.haplotypes[row] << '\n';
    }
  });
  stage(".names.txt", [&](std::ostream& out) {
    for (const auto& name : panel.names) {
      out << name << '\n';
    }
  });
  const std::string legendPath = prefix + ".legend.tsv";
  if (!panel.legend.empty()) {
    stage(".legend.tsv", [&](std::ostream& out) {
      out << "number\tlabel\n";
      for (std::size_t index = 0; index < panel.legend.size(); ++index) {
        out << index + 1 << '\t' << panel.legend[index] << '\n';
      }
    });
  }
  for (auto& file : files) {
    file->commit();
  }
  if (panel.legend.empty() && std::remove(legendPath.c_str()) != 0 && errno != ENOENT) {
    throw PanelError(legendPath, "",
                     std::string("cannot remove the old legend: ") + std::strerror(errno));
  }
}

}  // namespace tagsnp::panel
