// The command line of tagsnp-type.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "select/tag_choice.h"
#include "shared/diagnostics.h"

namespace tagsnp::type {

inline constexpr const char* kProgram = "tagsnp-type";

enum class TypingModel { kPosterior, kConsensus };

struct TypeOptions {
  std::string peoplePath;
  std::string namesPath;
  std::string outputPath = "-";
  // Typing: the tags and the samples, haplotypes or a VCF/BCF.
  std::string tagsPath;
  std::string haplotypesPath;
  std::string vcfPath;
  // --vcf: the panel's variants table (default PREFIX.variants.tsv beside
  // PREFIX.names.txt), which places each tag.
  std::string variantsPath;
  // Scoring: each sample's true pair of types, and where the concordance
  // report goes.
  std::string truthPath;
  std::string concordancePath;
  // Cross-validation: K folds (0: type samples instead) and the selection.
  int folds = 0;
  std::uint64_t seed = 1;
  MethodOptions selection;
  std::string includePath;
  std::string excludePath;
  // Cross-validation's outputs: the accuracy curve as a table and as a
  // page, over the tag counts `sizes` (empty: the method's own set).
  std::string curvePath;
  std::string htmlPath;
  std::vector<std::size_t> sizes;
  // Both. The posterior model's error rate is selection.errorRate.
  TypingModel model = TypingModel::kPosterior;
  double minPosterior = 0.8;
  double minAgreement = 1.0;
  int maxMismatch = 0;
  std::size_t threads = 0;  // 0: every CPU the process may use
  bool quiet = false;
};

// The options, or the exit status to stop with: kOk after --help or
// --version (printed on standard output), kUsage after a usage error
// (explained on standard error, with the usage line).
std::variant<TypeOptions, ExitStatus> parseTypeOptions(int argc, const char* const* argv);

}  // namespace tagsnp::type
