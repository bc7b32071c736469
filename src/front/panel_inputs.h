// Loading a panel the way every tool that reads one does: its people and
// names files, and the files tagsnp-panel writes beside the people file
// (the samples file, checked to describe the people file line for line, and
// the legend of numbered labels) where they are there.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shared/input_file.h"
#include "shared/panel_files.h"

namespace tagsnp {

struct PanelInputs {
  InputFile people;
  InputFile names;
  std::optional<InputFile> samples;  // PREFIX.samples.tsv, when there is one
  std::optional<InputFile> legend;   // PREFIX.legend.tsv, when there is one and it was wanted
  std::vector<std::string> labels;   // the legend's: labels[n - 1] names type key n

  // Every file loaded, for the outputs that may not replace one.
  std::vector<const InputFile*> files() const;
};

// How a tool loads one of the files (its messages are its own): the file,
// or nothing once it has reported why it cannot be read; it may also throw.
using LoadPanelFile =
    std::function<std::optional<InputFile>(const std::string& path, PanelFile file)>;

// Loads PEOPLE and NAMES (both tried before giving up) and, beside
// PREFIX.people.txt, the samples file and, with `legend`, the legend.
// Nothing when a file could not be loaded. Throws Error for a malformed
// legend.
std::optional<PanelInputs> loadPanelInputs(const std::string& peoplePath,
                                           const std::string& namesPath, bool legend,
                                           const LoadPanelFile& load);

// Once the people file is read: its `haplotypes` records must be the samples
// file's rows. Throws Error naming both files.
void requirePanelFits(const PanelInputs& inputs, std::size_t haplotypes);

}  // namespace tagsnp
