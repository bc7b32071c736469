#include "panel/output_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shared/diagnostics.h"
#include "shared/output_file.h"
#include "shared/parallel.h"

namespace tagsnp::panel {

namespace {

void writePeople(OutputFile& people, const HaplotypePanel& panel) {
  // Each row is written straight from the blocks the columns were read into.
  std::vector<char> scratch;
  for (std::size_t row = 0; row < panel.haplotypes.slots.size(); ++row) {
    people.write(panel.labels[row]);
    people.write("\t");
    forEachRowPiece(panel.haplotypes, row, scratch,
                    [&people](std::string_view piece) { people.write(piece); });
    people.write("\n");
  }
}

void writeNames(OutputFile& names, const HaplotypePanel& panel) {
  for (std::size_t index = 0; index < variantCount(panel.variants); ++index) {
    names.write(nameOf(panel.variants, index));
    names.write("\n");
  }
}

void writeVariants(OutputFile& variants, const HaplotypePanel& panel) {
  variants.write(kVariantsHeader);
  std::string row;
  for (std::size_t index = 0; index < variantCount(panel.variants); ++index) {
    row.clear();
    appendVariantRow(row, panel.variants, index);
    variants.write(row);
  }
}

// Which sample and which of its haplotypes each people-file line is.
void writeSamples(OutputFile& samples, const HaplotypePanel& panel) {
  samples.write("sample\thaplotype\n");
  for (std::size_t row = 0; row < panel.rowSamples.size(); ++row)
    samples.write(panel.rowSamples[row] + '\t' + std::to_string(panel.rowCopies[row]) + '\n');
}

void writeLegend(OutputFile& legend, const HaplotypePanel& panel) {
  // Core labels spell alleles; '#' lines say of which variants, in order.
  if (!panel.coreVariants.empty())
    legend.write("# character N of a label is the allele of core variant N (N, name, CHR:POS):\n");
  for (std::size_t index = 0; index < panel.coreVariants.size(); ++index)
    legend.write("# " + std::to_string(index + 1) + '\t' + panel.coreVariants[index] + '\n');
  legend.write("number\tlabel\n");
  for (std::size_t index = 0; index < panel.legend.size(); ++index)
    legend.write(std::to_string(index + 1) + '\t' + panel.legend[index] + '\n');
}

}  // namespace

void addPanelFiles(OutputSet& files, const std::string& prefix, const HaplotypePanel& panel,
                   std::size_t threads) {
  const auto start = [&](const std::string& suffix) -> OutputFile& {
    return files.add(prefix + suffix, prefix + suffix);
  };
  OutputFile& people = start(".people.txt");
  OutputFile& names = start(".names.txt");
  OutputFile& variants = start(".variants.tsv");
  OutputFile& samples = start(".samples.tsv");
  OutputFile* legend = panel.legend.empty() ? nullptr : &start(".legend.tsv");
  // The people file on one thread, the rest after one another on a second;
  // each file is finished once written, so that it frees its buffer.
  forEachPart(std::min<std::size_t>(threads, 2), 2, [&](std::size_t part) {
    if (part == 0) {
      writePeople(people, panel);
      people.finish();
      return;
    }
    writeNames(names, panel);
    names.finish();
    writeVariants(variants, panel);
    variants.finish();
    writeSamples(samples, panel);
    samples.finish();
    if (legend != nullptr) {
      writeLegend(*legend, panel);
      legend->finish();
    }
  });
}

std::vector<std::string> unwrittenPanelFiles(const std::string& prefix,
                                             const HaplotypePanel* panel) {
  std::vector<std::string> paths;
  if (panel == nullptr) {
    paths.push_back(prefix + ".people.txt");
    paths.push_back(prefix + ".names.txt");
    paths.push_back(prefix + ".variants.tsv");
    paths.push_back(prefix + ".samples.tsv");
  }
  if (panel == nullptr || panel->legend.empty()) paths.push_back(prefix + ".legend.tsv");
  return paths;
}

void removeFiles(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
      throw Error({path, {}, std::string("cannot remove the old file: ") + std::strerror(errno)});
  }
}

void writePanelFiles(const std::string& prefix, const HaplotypePanel& panel, std::size_t threads) {
  // Every file is written and synced before any replaces its target.
  OutputSet files;
  addPanelFiles(files, prefix, panel, threads);
  files.commitAll();
  removeFiles(unwrittenPanelFiles(prefix, &panel));
}

}  // namespace tagsnp::panel
