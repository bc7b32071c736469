#include "panel/output_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shared/diagnostics.h"
#include "shared/output_file.h"

namespace tagsnp::panel {

void addPanelFiles(OutputSet& files, const std::string& prefix, const HaplotypePanel& panel) {
  const auto start = [&](const std::string& suffix) -> OutputFile& {
    return files.add(prefix + suffix, prefix + suffix);
  };

  OutputFile& people = start(".people.txt");
  for (std::size_t row = 0; row < panel.haplotypes.size(); ++row) {
    people.write(panel.labels[row]);
    people.write("\t");
    people.write(panel.haplotypes[row]);
    people.write("\n");
  }
  OutputFile& names = start(".names.txt");
  for (const auto& name : panel.names) {
    names.write(name);
    names.write("\n");
  }
  start(".variants.tsv").write(variantsTable(panel.variants));
  // Which sample and which of its haplotypes each people-file line is.
  OutputFile& samples = start(".samples.tsv");
  samples.write("sample\thaplotype\n");
  for (std::size_t row = 0; row < panel.rowSamples.size(); ++row)
    samples.write(panel.rowSamples[row] + '\t' + std::to_string(panel.rowCopies[row]) + '\n');
  if (!panel.legend.empty()) {
    OutputFile& legend = start(".legend.tsv");
    // Core labels spell alleles; '#' lines say of which variants, in order.
    if (!panel.coreVariants.empty())
      legend.write(
          "# character N of a label is the allele of core variant N (N, name, CHR:POS):\n");
    for (std::size_t index = 0; index < panel.coreVariants.size(); ++index)
      legend.write("# " + std::to_string(index + 1) + '\t' + panel.coreVariants[index] + '\n');
    legend.write("number\tlabel\n");
    for (std::size_t index = 0; index < panel.legend.size(); ++index)
      legend.write(std::to_string(index + 1) + '\t' + panel.legend[index] + '\n');
  }
}

void removeStaleFile(const std::string& path, const std::string& what) {
  if (std::remove(path.c_str()) != 0 && errno != ENOENT)
    throw Error({path, {}, "cannot remove the old " + what + ": " + std::strerror(errno)});
}

void removeStaleSidecars(const std::string& prefix, const HaplotypePanel& panel) {
  if (panel.legend.empty()) removeStaleFile(prefix + ".legend.tsv", "legend");
}

void removePanelFiles(const std::string& prefix) {
  for (const char* suffix :
       {".people.txt", ".names.txt", ".variants.tsv", ".samples.tsv", ".legend.tsv"})
    removeStaleFile(prefix + suffix, "panel file");
}

void writePanelFiles(const std::string& prefix, const HaplotypePanel& panel) {
  // Every file is written and synced before any replaces its target.
  OutputSet files;
  addPanelFiles(files, prefix, panel);
  files.commitAll();
  removeStaleSidecars(prefix, panel);
}

}  // namespace tagsnp::panel
