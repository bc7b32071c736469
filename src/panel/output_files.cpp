#include "panel/output_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "shared/diagnostics.h"
#include "shared/output_file.h"

namespace tagsnp::panel {

void writePanelFiles(const std::string& prefix, const HaplotypePanel& panel) {
  std::vector<std::unique_ptr<OutputFile>> files;
  const auto start = [&](const std::string& suffix) -> OutputFile& {
    files.push_back(std::make_unique<OutputFile>(prefix + suffix));
    return *files.back();
  };

  OutputFile& people = start(".people.txt");
  for (std::size_t row = 0; row < panel.haplotypes.size(); ++row) {
    people.write(panel.labels[row]);
    people.write("\t");
    people.write(panel.haplotypes[row]);
    people.write("\n");
  }
  people.finish();
  OutputFile& names = start(".names.txt");
  for (const auto& name : panel.names) {
    names.write(name);
    names.write("\n");
  }
  names.finish();
  const std::string legendPath = prefix + ".legend.tsv";
  if (!panel.legend.empty()) {
    OutputFile& legend = start(".legend.tsv");
    legend.write("number\tlabel\n");
    for (std::size_t index = 0; index < panel.legend.size(); ++index)
      legend.write(std::to_string(index + 1) + '\t' + panel.legend[index] + '\n');
    legend.finish();
  }
  for (auto& file : files) file->commit();
  if (panel.legend.empty() && std::remove(legendPath.c_str()) != 0 && errno != ENOENT)
    throw Error(
        {legendPath, {}, std::string("cannot remove the old legend: ") + std::strerror(errno)});
}

}  // namespace tagsnp::panel
