/*
 * Gathers a panel's files through the caller's loader, the two required ones first and then the
 * optional siblings that exist on disk. A missing sibling is simply left empty, while one that
 * exists but cannot be loaded fails the whole panel.
 */
#include "front/panel_inputs.h"

#include <filesystem>

namespace tagsnp {
namespace {

// The sibling `file` of a panel's people file, loaded, when it exists.
std::optional<InputFile> sibling(const std::string& peoplePath, PanelFile file,
                                 const LoadPanelFile& load, bool& failed) {
  const std::optional<std::string> path = panelSibling(peoplePath, PanelFile::kPeople, file);
  std::error_code error;
  // With the error code, a path whose status cannot be read counts as absent instead of throwing.
  if (!path || !std::filesystem::is_regular_file(*path, error)) return std::nullopt;
  std::optional<InputFile> loaded = load(*path, file);
  // Both absence and a failed load return nothing, so the flag tells them apart; it stays set
  // across calls.
  failed = failed || !loaded;
  return loaded;
}

}  // namespace

std::vector<const InputFile*> PanelInputs::files() const {
  // The pointers lead into this object and hold only while it lives and is not moved.
  std::vector<const InputFile*> all = {&people, &names};
  if (samples) all.push_back(&*samples);
  if (legend) all.push_back(&*legend);
  return all;
}

std::optional<PanelInputs> loadPanelInputs(const std::string& peoplePath,
                                           const std::string& namesPath, bool legend,
                                           const LoadPanelFile& load) {
  std::optional<InputFile> people = load(peoplePath, PanelFile::kPeople);
  std::optional<InputFile> names = load(namesPath, PanelFile::kNames);
  if (!people || !names) return std::nullopt;
  PanelInputs inputs{std::move(*people), std::move(*names), {}, {}, {}};
  bool failed = false;
  inputs.samples = sibling(peoplePath, PanelFile::kSamples, load, failed);
  if (legend) inputs.legend = sibling(peoplePath, PanelFile::kLegend, load, failed);
  // Tested after both siblings, so a bad samples file does not keep the legend from being tried.
  if (failed) return std::nullopt;
  if (inputs.legend) inputs.labels = readLegend(*inputs.legend);
  return inputs;
}

void requirePanelFits(const PanelInputs& inputs, std::size_t haplotypes) {
  if (inputs.samples) requireSamplesFit(*inputs.samples, haplotypes, inputs.people.path);
}

}  // namespace tagsnp
