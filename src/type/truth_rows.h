// The typing table written row by row, with the truth's columns when
// there is a truth, and the labels those columns use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/output_file.h"
#include "type/truth.h"
#include "type/truth_report.h"

namespace tagsnp::type {

// A type's label in the truth and concordance: the model's for its types
// (`keys`, `labels`), else the legend's (legend[n - 1] names key n), else
// its number; a label holding a tab, which would split a row, is written
// as the number. `legend` must outlive the result.
LabelOf labelsFor(std::vector<std::int64_t> keys, std::vector<std::string> labels,
                  const std::vector<std::string>& legend);

// Writes rows to `out` as they are typed; with a truth, each row gains
// the truth and correct columns and the sample is scored.
class TypedRows {
 public:
  TypedRows(OutputFile& out, const std::optional<TruthTable>& truth, LabelOf labelOf)
      : out_(out), truth_(truth), labelOf_(std::move(labelOf)) {}

  // The header line from the table's own fields.
  void header(const std::string& fields);
  // One sample's row (no newline), whether a call was made, and its keys.
  void add(const std::string& sample, const std::string& row, bool called,
           const std::vector<std::int64_t>& call);
  const Concordance& concordance() const { return concordance_; }
  // The truth's samples that no row named.
  std::size_t truthOnly() const;

 private:
  OutputFile& out_;
  const std::optional<TruthTable>& truth_;
  LabelOf labelOf_;
  Concordance concordance_;
  std::size_t typedWithTruth_ = 0;
  std::string line_;
};

}  // namespace tagsnp::type
