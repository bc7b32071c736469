// The files tagsnp-panel writes for a panel PREFIX, in one list, and what
// their readers share: the sibling paths, the check that a samples file
// describes the people file line for line, and the legend of numbered
// labels.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/input_file.h"

namespace tagsnp {

// A panel's files, in the order tagsnp-panel writes them.
enum class PanelFile { kPeople, kNames, kVariants, kSamples, kLegend };
inline constexpr PanelFile kPanelFiles[] = {PanelFile::kPeople, PanelFile::kNames,
                                            PanelFile::kVariants, PanelFile::kSamples,
                                            PanelFile::kLegend};

// The header lines of the samples file and of the legend.
inline constexpr std::string_view kSamplesHeader = "sample\thaplotype";
inline constexpr std::string_view kLegendHeader = "number\tlabel";

// ".people.txt", ".names.txt", ".variants.tsv", ".samples.tsv", ".legend.tsv".
std::string_view suffixOf(PanelFile file);

// PREFIX + the file's suffix.
std::string panelPath(std::string_view prefix, PanelFile file);

// The panel file `wanted` beside `path`, the panel file `of` of some PREFIX
// (X.samples.tsv for X.people.txt); nothing for another name, an empty
// prefix or standard input.
std::optional<std::string> panelSibling(std::string_view path, PanelFile of, PanelFile wanted);

// Checks that a samples file (header, then one row per people-file line)
// describes `haplotypes` lines of `peoplePath`: one from another run means
// the panel's files may come from different runs. Throws Error naming both.
void requireSamplesFit(const InputFile& samples, std::size_t haplotypes,
                       std::string_view peoplePath);

// The legend's labels by number: labels[n - 1] is the label numbered n.
// '#' lines are notes; the header is "number<TAB>label". Throws Error
// naming the line of a malformed row.
std::vector<std::string> readLegend(const InputFile& legend);

}  // namespace tagsnp
