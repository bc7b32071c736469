// The true pair of types of the samples being typed, for scoring the typer:
// a panel's samples file (each sample's two haplotypes, whose types its
// people file gives), or lines SAMPLE<TAB>A/B of type labels.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "records.h"
#include "shared/input_file.h"

namespace tagsnp::type {

// Each sample's two type keys, sorted.
struct TruthTable {
  std::unordered_map<std::string, std::vector<std::int64_t>> pairOf;
};

// Whether `file` is a samples file: its first line is "sample<TAB>haplotype".
bool isSamplesFile(const InputFile& file);

// A samples file and the people file it describes line for line (`rows`,
// that file's records; `peoplePath` names it): each sample's types are
// those of its haplotypes 1 and 2. Throws Error naming the line of a
// malformed row, a sample with a haplotype twice or one only, or a file
// of as many rows as the people file has not.
TruthTable truthOfSamples(const InputFile& samples, std::span<const PersonRecord> rows,
                          const std::string& peoplePath);

// Lines SAMPLE<TAB>A/B ('#' lines and blank lines skipped, a CR ignored).
// A label is a legend label (legend[n - 1] names key n) or read as a
// number, as the people file's are ("07" is 7). Throws Error naming the
// line of a malformed line, a label that is neither, or a sample given
// twice.
TruthTable truthOfLabels(const InputFile& labels, std::span<const std::string> legend);

}  // namespace tagsnp::type
