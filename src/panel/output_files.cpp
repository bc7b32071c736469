#include "panel/output_files.h"

#include <algorithm>

#include "shared/output_file.h"
#include "shared/panel_files.h"
#include "shared/parallel.h"

namespace tagsnp::panel {

namespace {

// Rows rendered per part and round: about this many bytes of text, at most.
constexpr std::size_t kRoundBytes = std::size_t{1} << 20;

// Renders row `row` of the people file onto `text`.
void appendPeopleRow(std::string& text, const HaplotypePanel& panel, std::size_t row,
                     std::vector<char>& scratch) {
  text += panel.labels[row];
  text += '\t';
  forEachRowPiece(panel.haplotypes, row, scratch,
                  [&text](std::string_view piece) { text += piece; });
  text += '\n';
}

void writePeople(OutputFile& people, const HaplotypePanel& panel, std::size_t threads) {
  // Each row is rendered straight from the blocks the columns were read
  // into: a round of rows at a time, on every thread, each into its own
  // text, which is then written in row order.
  const std::size_t rows = panel.haplotypes.slots.size();
  const std::size_t rowsPerThread = std::max<std::size_t>(1, (rows + threads - 1) / threads);
  const std::size_t rowsPerPart =
      std::clamp<std::size_t>(kRoundBytes / (panel.haplotypes.keptColumns + 1), 1, rowsPerThread);
  const std::size_t parts =
      std::clamp<std::size_t>((rows + rowsPerPart - 1) / rowsPerPart, 1, threads);
  ThreadTeam team(parts);
  std::vector<std::string> texts(parts);
  std::vector<std::vector<char>> scratch(parts);
  for (std::size_t first = 0; first < rows; first += parts * rowsPerPart) {
    team.forEachPart(parts, [&](std::size_t part) {
      texts[part].clear();
      const std::size_t begin = std::min(rows, first + part * rowsPerPart);
      const std::size_t end = std::min(rows, begin + rowsPerPart);
      for (std::size_t row = begin; row < end; ++row)
        appendPeopleRow(texts[part], panel, row, scratch[part]);
    });
    for (const std::string& text : texts) people.write(text);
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
  samples.write(std::string(kSamplesHeader) + "\n");
  for (std::size_t row = 0; row < panel.rowSamples.size(); ++row)
    samples.write(panel.rowSamples[row] + '\t' + std::to_string(panel.rowCopies[row]) + '\n');
}

void writeLegend(OutputFile& legend, const HaplotypePanel& panel) {
  // Core labels spell alleles; '#' lines say of which variants, in order.
  if (!panel.coreVariants.empty())
    legend.write("# character N of a label is the allele of core variant N (N, name, CHR:POS):\n");
  for (std::size_t index = 0; index < panel.coreVariants.size(); ++index)
    legend.write("# " + std::to_string(index + 1) + '\t' + panel.coreVariants[index] + '\n');
  legend.write(std::string(kLegendHeader) + "\n");
  for (std::size_t index = 0; index < panel.legend.size(); ++index)
    legend.write(std::to_string(index + 1) + '\t' + panel.legend[index] + '\n');
}

}  // namespace

void addPanelFiles(OutputSet& files, const std::string& prefix, const HaplotypePanel& panel,
                   std::size_t threads) {
  const auto start = [&](PanelFile file) -> OutputFile& {
    const std::string path = panelPath(prefix, file);
    return files.add(path, path);
  };
  OutputFile& people = start(PanelFile::kPeople);
  OutputFile& names = start(PanelFile::kNames);
  OutputFile& variants = start(PanelFile::kVariants);
  OutputFile& samples = start(PanelFile::kSamples);
  OutputFile* legend = panel.legend.empty() ? nullptr : &start(PanelFile::kLegend);
  // The people file on all threads but one, the rest after one another on
  // that one; each file is finished once written, so that it frees its
  // buffer.
  forEachPart(std::min<std::size_t>(threads, 2), 2, [&](std::size_t part) {
    if (part == 0) {
      writePeople(people, panel, threads > 2 ? threads - 1 : 1);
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
  for (PanelFile file : kPanelFiles)
    if (panel == nullptr || (file == PanelFile::kLegend && panel->legend.empty()))
      paths.push_back(panelPath(prefix, file));
  return paths;
}

void writePanelFiles(const std::string& prefix, const HaplotypePanel& panel, std::size_t threads) {
  // Every file is written and synced before any replaces its target; the
  // older ones it lacks go with the same commit.
  OutputSet files;
  addPanelFiles(files, prefix, panel, threads);
  for (const auto& path : unwrittenPanelFiles(prefix, &panel)) files.remove(path);
  files.commitAll();
}

}  // namespace tagsnp::panel
