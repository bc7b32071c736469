// The samples chosen with -s/--samples or -S/--samples-file, as bcftools
// reads them: names to keep, or with a leading '^' names to leave out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tagsnp::panel {

struct SampleChoice {
  bool exclude = false;            // '^': every sample but these
  std::vector<std::string> names;  // in the order given
  std::string source;              // the file the names came from; empty for -s
};

// A comma-separated list, "^" first to exclude.
SampleChoice parseSampleList(std::string_view text);

// One sample a line ("^FILE" excludes; plain, gzip or bgzip); empty lines
// and a trailing carriage return are ignored. Throws Error when the file
// cannot be read.
SampleChoice readSampleFile(const std::string& pathOrCaretPath);

// Which of the VCF's samples are chosen, one flag per sample. Throws Error
// naming every chosen sample the VCF lacks, or when none is left.
std::vector<bool> selectSamples(const SampleChoice& choice,
                                const std::vector<std::string>& vcfSamples,
                                const std::string& vcfPath);

// The samples -s (`list`) or -S (`file`) chose, as selectSamples gives them;
// empty, for all samples, when neither was given.
std::vector<bool> chooseSamples(const std::optional<std::string>& list,
                                const std::optional<std::string>& file,
                                const std::vector<std::string>& vcfSamples,
                                const std::string& vcfPath);

}  // namespace tagsnp::panel
