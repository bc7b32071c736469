#include "panel/output_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shared/diagnostics.h"
#include "shared/output_file.h"

namespace tagsnp::panel {

void writePanelFiles(const std::string& prefix, const HaplotypePanel& panel) {
  // Every file is written and synced before any replaces its target.
  OutputSet files;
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
  const std::string legendPath = prefix + ".legend.tsv";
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
  files.commitAll();
  if (panel.legend.empty() && std::remove(legendPath.c_str()) != 0 && errno != ENOENT)
    throw Error(
        {legendPath, {}, std::string("cannot remove the old legend: ") + std::strerror(errno)});
}

}  // namespace tagsnp::panel
