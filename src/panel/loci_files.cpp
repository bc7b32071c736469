/*
 * Each finished locus is staged under its own prefix and leaves behind a summary or a skip reason,
 * stored by the locus's index. Loci may therefore arrive in any order while the table and the
 * warnings follow the loci file. commit() comes last and needs a line for every locus.
 */
#include "panel/loci_files.h"

#include "panel/output_files.h"
#include "shared/diagnostics.h"

namespace tagsnp::panel {

LociWriter::LociWriter(std::string prefix, const std::vector<Locus>& loci)
    : prefix_(std::move(prefix)), loci_(loci), lines_(loci.size()) {}

void LociWriter::add(const LocusPanel& entry) {
  const std::string locusPrefix = prefix_ + '.' + loci_[entry.index].name;
  Line line{std::nullopt, entry.skipReason,
            unwrittenPanelFiles(locusPrefix, entry.panel ? &*entry.panel : nullptr)};
  if (entry.panel) {
    addPanelFiles(files_, locusPrefix, *entry.panel);
    files_.finishAdded();
    line.summary = entry.panel->summary;
    ++written_;
  }
  lines_[entry.index] = std::move(line);
}

std::vector<std::pair<const Locus*, std::string>> LociWriter::skipped() const {
  std::vector<std::pair<const Locus*, std::string>> loci;
  for (std::size_t index = 0; index < loci_.size(); ++index) {
    // An empty slot means not added yet, which differs from skipped, so it is passed over here.
    if (lines_[index] && !lines_[index]->summary)
      loci.emplace_back(&loci_[index], lines_[index]->skipReason);
  }
  return loci;
}

void LociWriter::commit() {
  OutputFile& table = files_.add(prefix_ + ".loci.tsv", prefix_ + ".loci.tsv");
  table.write("name\tcore\tregion\thaplotypes\ttypes\tsingletons\tcolumns\tstatus\n");
  for (std::size_t index = 0; index < loci_.size(); ++index) {
    const Locus& locus = loci_[index];
    // value() throws for a locus that was never added, before any file is renamed.
    const Line& line = lines_[index].value();
    table.write(locus.name + '\t' + locus.core.text() + '\t' + locus.window().text() + '\t');
    if (!line.summary) {
      table.write("0\t0\t0\t0\tskipped: " + line.skipReason + '\n');
      continue;
    }
    const PanelSummary& summary = *line.summary;
    table.write(std::to_string(summary.haplotypes) + '\t' + std::to_string(summary.types) + '\t' +
                std::to_string(summary.typesWithOneHaplotype) + '\t' +
                std::to_string(summary.variantsKept) + "\twritten\n");
  }
  // No check for an empty line is needed, since value() above has already thrown on one.
  for (const auto& line : lines_)
    for (const auto& path : line->unwritten) files_.remove(path);
  files_.commitAll();
}

}  // namespace tagsnp::panel
