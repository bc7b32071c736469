/*
 * Builds a table from sample name to its two true type keys, out of either of two file forms. For
 * a samples file, row i takes the key of line i of the people file and the two haplotypes of a
 * sample are joined by name; for a labels file, each label is looked up in the legend and then
 * read as a number. Both paths sort the pair, so later comparisons by plain equality ignore which
 * haplotype had which type. isSamplesFile tells the two forms apart by the first line.
 */
#include "type/truth.h"

#include <algorithm>
#include <optional>

#include "io.h"
#include "shared/diagnostics.h"
#include "shared/panel_files.h"
#include "shared/text_fields.h"

namespace tagsnp::type {
namespace {

constexpr std::size_t kShown = 40;  // characters of a label quoted in a message

std::string shown(std::string_view text) {
  return text.size() <= kShown ? std::string(text) : std::string(text.substr(0, kShown)) + "...";
}

// The key a label stands for: the legend's number for one of its labels,
// else the label's own number; nothing for text without digits.
std::optional<std::int64_t> keyOfLabel(std::string_view label,
                                       std::span<const std::string> legend) {
  // The legend wins over the number a label spells: with the legend {"7", "3"}, the label "3" is
  // key 2, its position counted from 1, and not key 3.
  const auto inLegend = std::ranges::find(legend, label);
  if (inLegend != legend.end()) return static_cast<std::int64_t>(inLegend - legend.begin()) + 1;
  const std::optional<TypeKey> key = parseTypeKey(label);
  if (!key || !key->hasDigits) return std::nullopt;
  // Digits and nothing after them: "1abc" is a label, not the number 1.
  const std::size_t digits = label.find_first_of("0123456789");
  // Searching from the first digit lets text before the number pass but nothing after it: "T12"
  // gets through, while "A1B2" stops at the B and has no key.
  const std::size_t after = label.find_first_not_of("0123456789", digits);
  if (after != std::string_view::npos) return std::nullopt;
  return key->value;
}

}  // namespace

bool isSamplesFile(const InputFile& file) {
  const std::string_view text = file.text();
  return withoutCarriageReturn(text.substr(0, text.find('\n'))) == kSamplesHeader;
}

TruthTable truthOfSamples(const InputFile& samples, std::span<const PersonRecord> rows,
                          const std::string& peoplePath) {
  const std::string_view text = samples.text();
  // Counts the rows below the header whether or not the last line ends in a newline: a header and
  // two rows have three newlines, less one, or two newlines with the last one absent. Blank lines
  // between rows count too, although the loop below skips them, because the pairing goes by line
  // number.
  const auto rowCount = static_cast<std::size_t>(std::ranges::count(text, '\n')) -
                        (text.empty() || text.ends_with('\n') ? 1 : 0);
  if (rowCount != rows.size())
    throw Error({samples.path, {},
                 "describes " + std::to_string(rowCount) + " haplotypes, but " + peoplePath +
                     " has " + std::to_string(rows.size()) +
                     "; a samples file describes its people file line for line"});
  std::vector<std::int64_t> keyOfLine;
  for (const PersonRecord& row : rows) {
    // Indexed by line number and grown as needed, so `rows` may come in any order; a line that no
    // record covers keeps the key 0.
    if (keyOfLine.size() <= row.line) keyOfLine.resize(row.line + 1, 0);
    keyOfLine[row.line] = row.typeKey;
  }
  // Per sample: its first row's line, and the key of its haplotypes 1 and 2.
  struct Halves {
    std::size_t line = 0;
    // Empty until the haplotype's row is seen, which keeps a stored key of 0 distinct from a
    // haplotype not yet given.
    std::optional<std::int64_t> copy[2];
  };
  std::unordered_map<std::string, Halves> halves;
  // Names in order of first appearance. The map has no fixed order, and walking this instead makes
  // the error below name the earliest incomplete sample in the file.
  std::vector<std::string> order;
  const std::vector<std::string_view> lines = readFile1(samples);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view text = withoutCarriageReturn(lines[i]);
    if (text.empty()) continue;
    const std::size_t tab = text.find('\t');
    // A row without a tab gets an empty copy and so fails the same test as a wrong number; a
    // further column fails it too, since "1<TAB>x" is not "1".
    const std::string_view copy = tab == std::string_view::npos ? "" : text.substr(tab + 1);
    if (tab == 0 || (copy != "1" && copy != "2"))
      throw Error(atLine(samples.path, i + 1,
                         "expected a sample name, a tab and its haplotype 1 or 2"));
    const std::string name(text.substr(0, tab));
    auto [entry, added] = halves.try_emplace(name);
    if (added) {
      entry->second.line = i + 1;
      order.push_back(name);
    }
    std::optional<std::int64_t>& slot = entry->second.copy[copy == "1" ? 0 : 1];
    if (slot)
      throw Error(atLine(samples.path, i + 1,
                         "sample " + shown(name) + " has haplotype " + std::string(copy) +
                             " twice (first at line " + std::to_string(entry->second.line) +
                             ")"));
    // Line i of the samples file (after its header) describes people line i.
    slot = i < keyOfLine.size() ? keyOfLine[i] : 0;
  }
  TruthTable truth;
  for (const std::string& name : order) {
    const Halves& sample = halves[name];
    if (!sample.copy[0] || !sample.copy[1])
      throw Error(atLine(samples.path, sample.line,
                         "sample " + shown(name) + " has haplotype " +
                             (sample.copy[0] ? "1" : "2") +
                             " only; its true pair of types needs both"));
    std::vector<std::int64_t> keys = {*sample.copy[0], *sample.copy[1]};
    // Haplotypes 1 and 2 with keys 7 and 3 become {3, 7}, the same as when they are the other way
    // round.
    std::ranges::sort(keys);
    truth.pairOf.emplace(name, std::move(keys));
  }
  return truth;
}

TruthTable truthOfLabels(const InputFile& labels, std::span<const std::string> legend) {
  TruthTable truth;
  std::unordered_map<std::string, std::size_t> lineOf;
  const std::vector<std::string_view> lines = readFile1(labels);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = withoutCarriageReturn(lines[i]);
    if (text.find_first_not_of(" \t") == std::string_view::npos || text.starts_with('#'))
      continue;
    const std::size_t tab = text.find('\t');
    const std::string_view pair = tab == std::string_view::npos ? "" : text.substr(tab + 1);
    const std::size_t slash = pair.find('/');
    // The first slash alone splits the pair, so in "A/B/C" the second label is "B/C" and has to
    // resolve as a whole. A second tab is refused rather than taken into a label.
    if (tab == 0 || slash == std::string_view::npos || pair.find('\t') != std::string_view::npos)
      throw Error(atLine(labels.path, i + 1,
                         "expected a sample name, a tab and its two types as A/B, such as "
                         "'NA12878<TAB>3/7'"));
    std::vector<std::int64_t> keys;
    for (const std::string_view label : {pair.substr(0, slash), pair.substr(slash + 1)}) {
      const std::optional<std::int64_t> key = keyOfLabel(label, legend);
      if (!key)
        throw Error(atLine(labels.path, i + 1,
                           "type '" + shown(label) + "' is " +
                               (legend.empty() ? "not a type number"
                                               : "neither a label of the panel's legend nor a "
                                                 "type number")));
      keys.push_back(*key);
    }
    std::ranges::sort(keys);
    const std::string name(text.substr(0, tab));
    // Keeps the first line of each name for the message; as a repeat throws here, the insertion
    // into the table below cannot meet an existing name.
    const auto [first, added] = lineOf.emplace(name, i + 1);
    if (!added)
      throw Error(atLine(labels.path, i + 1,
                         "sample " + shown(name) + " is given again (first at line " +
                             std::to_string(first->second) + ")"));
    truth.pairOf.emplace(name, std::move(keys));
  }
  return truth;
}

}  // namespace tagsnp::type
