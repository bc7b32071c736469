// The files of a --cores-file run: every locus's panel files, written as
// each locus is done, and PREFIX.loci.tsv, all committed as one set.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "panel/loci.h"
#include "panel/loci_panels.h"
#include "shared/output_file.h"

namespace tagsnp::panel {

class LociWriter {
 public:
  // `loci` must outlive this.
  LociWriter(std::string prefix, const std::vector<Locus>& loci);

  // Writes a done locus's files beside their targets (closed and synced,
  // so many loci hold no file open) and keeps its line of the loci table;
  // the panel itself can go. Throws Error.
  void add(const LocusPanel& entry);

  std::size_t written() const { return written_; }
  // Each skipped locus and why, in the loci file's order.
  std::vector<std::pair<const Locus*, std::string>> skipped() const;

  // Writes PREFIX.loci.tsv, renames every file into place and removes the
  // older files of the loci skipped, in one commit. Every locus must have
  // been added. Throws Error; before the renames, it leaves every target
  // as it was.
  void commit();

 private:
  struct Line {
    std::optional<PanelSummary> summary;  // none when skipped
    std::string skipReason;
    std::vector<std::string> unwritten;  // older files of its name, removed with the commit
  };

  std::string prefix_;
  const std::vector<Locus>& loci_;
  OutputSet files_;
  std::vector<std::optional<Line>> lines_;  // per locus, once added
  std::size_t written_ = 0;
};

}  // namespace tagsnp::panel
