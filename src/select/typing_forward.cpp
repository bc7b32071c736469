/*
 * Picks tag columns by greedy forward selection and, separately, computes the same objective
 * directly. chooseTagsForTyping checks its input, builds one TypingKernel over the included
 * columns and the open columns that vary, and takes the included ones first. Each round then
 * scores the remaining candidates on the thread team, takes the best and stops once the gain is
 * too small. The kernel carries the product over the columns taken so far, so a pick must be taken
 * into it before the next scoring. meanLeaveOneOutLogPosterior shares only the input checks and
 * compares every scored haplotype with every other one.
 */
#include "select/typing_forward.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include "select/typing_forward_kernel.h"
#include "shared/diagnostics.h"
#include "shared/parallel.h"
#include "shared/text_fields.h"

namespace tagsnp {
namespace {

using typing_forward::kNoAllele;
using typing_forward::TypingKernel;

// The haplotypes without a trailing CR, checked to be as many as the keys
// and of one length.
std::vector<std::string_view> checkedRows(std::span<const std::string_view> haplotypes,
                                          std::span<const std::int64_t> typeKeys) {
  if (haplotypes.size() != typeKeys.size())
    throw Error(std::to_string(haplotypes.size()) + " haplotypes but " +
                std::to_string(typeKeys.size()) + " type keys");
  std::vector<std::string_view> rows;
  rows.reserve(haplotypes.size());
  for (std::string_view haplotype : haplotypes) {
    // The rows are views into the caller's characters, which must outlive them. Lengths are
    // compared after the CR is cut, so a mix of rows with and without one passes.
    rows.push_back(withoutCarriageReturn(haplotype));
    if (rows.back().size() != rows.front().size())
      throw Error("haplotype " + std::to_string(rows.size()) + " has " +
                  std::to_string(rows.back().size()) + " alleles but haplotype 1 has " +
                  std::to_string(rows.front().size()));
  }
  return rows;
}

// The range test is negated so that NaN, for which both comparisons are false, is rejected too.
void checkErrorRate(double errorRate) {
  // Below about 1e-300 the kernel's entries would leave the range of doubles.
  if (!(errorRate >= 1e-300 && errorRate < 1)) {
    std::ostringstream text;
    text << "the typing error rate must lie between 0 and 1, not " << errorRate;
    throw Error(text.str());
  }
}

void checkColumn(int column, std::size_t length, const char* list) {
  if (column < 0 || static_cast<std::size_t>(column) >= length)
    throw Error(std::string(list) + " column " + std::to_string(column) +
                " is out of range: the haplotypes have " + std::to_string(length) + " columns");
}

}  // namespace

std::vector<int> chooseTagsForTyping(std::span<const std::string_view> haplotypes,
                                     std::span<const std::int64_t> typeKeys,
                                     const TypingForwardSettings& settings) {
  const std::vector<std::string_view> rows = checkedRows(haplotypes, typeKeys);
  checkErrorRate(settings.errorRate);
  const std::size_t length = rows.empty() ? 0 : rows.front().size();

  enum : char { kOpen, kExcluded, kTaken };
  std::vector<char> state(length, kOpen);
  // Exclusions are marked before inclusions so that the next loop can see a column that is on both
  // lists. A column named twice here is just marked again.
  for (int c : settings.exclude) {
    checkColumn(c, length, "exclude");
    state[c] = kExcluded;
  }
  for (int c : settings.include) {
    checkColumn(c, length, "include");
    if (state[c] == kExcluded)
      throw Error("column " + std::to_string(c) + " is both included and excluded");
    if (state[c] == kTaken) throw Error("column " + std::to_string(c) + " is included twice");
    state[c] = kTaken;
  }
  std::vector<int> chosen(settings.include.begin(), settings.include.end());
  // Included columns count towards maxTags but are not cut down to it: with five included and
  // maxTags 3, all five are returned.
  auto full = [&] { return settings.maxTags > 0 && chosen.size() >= settings.maxTags; };
  if (full()) return chosen;

  // A column with one allele character throughout scales every kernel entry
  // alike and leaves J as it is.
  std::vector<char> varies(length, 0);
  for (std::string_view row : rows)
    for (std::size_t c = 0; c < length; ++c) varies[c] |= row[c] != rows.front()[c];
  // A slot is a position in this list. Included columns hold the first slots, so with two of them
  // the first candidate gets slot 2. candidates and slots run in step, and a candidate keeps its
  // slot while both lists shrink.
  std::vector<int> columns(settings.include.begin(), settings.include.end());
  std::vector<int> candidates;     // column of each open candidate
  std::vector<std::size_t> slots;  // its slot in the model
  for (std::size_t c = 0; c < length; ++c)
    if (state[c] == kOpen && varies[c]) {
      candidates.push_back(static_cast<int>(c));
      slots.push_back(columns.size());
      columns.push_back(static_cast<int>(c));
    }
  if (candidates.empty()) return chosen;

  TypingKernel model(rows, typeKeys, columns, settings.errorRate);
  // Without a type of two or more haplotypes there is nothing to score, and objective() would
  // divide zero by zero.
  if (model.scoredRows() == 0) return chosen;
  const std::size_t threads = threadsFor(settings.threads);
  ThreadTeam team(threads);
  for (std::size_t k = 0; k < settings.include.size(); ++k) model.take(k, team);

  double current = model.objective();
  while (!candidates.empty() && !full()) {
    // Aims at four chunks a thread, within 1 to 16 columns: on 8 threads, 100 candidates give 100
    // / 32 = 3, and 1000 give 31, cut to 16. The lower limit matters because objectives() divides
    // by the chunk.
    const std::size_t chunk = std::clamp<std::size_t>(candidates.size() / (4 * threads), 1, 16);
    const std::vector<double> scores = model.objectives(slots, chunk, team);
    std::size_t best = 0;
    for (std::size_t s = 1; s < scores.size(); ++s)
      if (scores[s] > scores[best]) best = s;  // ties keep the lower column
    // A gain of exactly minGain ends the search, and the negated test also stops on a NaN
    // difference.
    if (!(scores[best] - current > settings.minGain)) break;
    chosen.push_back(candidates[best]);
    // The winning score is already J with this column taken, so it serves as the next baseline
    // without a call to objective().
    model.take(slots[best], team);
    current = scores[best];
    // Erasing in place, rather than swapping in the last element, keeps the candidates in
    // ascending column order, on which the tie rule rests.
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(best));
    slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(best));
  }
  return chosen;
}

double meanLeaveOneOutLogPosterior(std::span<const std::string_view> haplotypes,
                                   std::span<const std::int64_t> typeKeys,
                                   std::span<const int> tags, double errorRate) {
  const std::vector<std::string_view> rows = checkedRows(haplotypes, typeKeys);
  checkErrorRate(errorRate);
  const std::size_t length = rows.empty() ? 0 : rows.front().size();
  for (int c : tags) checkColumn(c, length, "tag");

  const std::size_t n = rows.size();
  std::map<std::int64_t, std::size_t> members;
  for (std::int64_t key : typeKeys) ++members[key];
  // Logs keep long tag lists in range: at an error rate of 0.02, 200 differing tags give 0.02^200,
  // about 1e-340, which is zero as a double.
  const double logAgree = std::log1p(-errorRate), logDiffer = std::log(errorRate);
  // log K_ij for every other j, then each sum in log space, from its own top.
  const double none = -std::numeric_limits<double>::infinity();
  std::vector<double> logKernel(n);
  double sum = 0;
  std::size_t scored = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // A haplotype alone in its type would have an empty numerator. Past this test at least one
    // other member exists, so topSame and topAll both become finite.
    if (members[typeKeys[i]] < 2) continue;
    double topSame = none, topAll = none;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      std::size_t agree = 0, differ = 0;
      for (int c : tags) {
        const char x = rows[i][c], y = rows[j][c];
        if (x == kNoAllele || y == kNoAllele) continue;
        ++(x == y ? agree : differ);
      }
      // With no tags every entry is 0 and every K_ij is 1, so a haplotype whose type has 3 of 10
      // members contributes log(2/9).
      logKernel[j] =
          static_cast<double>(agree) * logAgree + static_cast<double>(differ) * logDiffer;
      topAll = std::max(topAll, logKernel[j]);
      if (typeKeys[j] == typeKeys[i]) topSame = std::max(topSame, logKernel[j]);
    }
    double same = 0, all = 0;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      // The largest term becomes exp(0) = 1, so each sum is at least 1 and its log finite. The
      // tops are added back below, once per sum.
      all += std::exp(logKernel[j] - topAll);
      if (typeKeys[j] == typeKeys[i]) same += std::exp(logKernel[j] - topSame);
    }
    sum += (topSame + std::log(same)) - (topAll + std::log(all));
    ++scored;
  }
  return scored == 0 ? 0.0 : sum / static_cast<double>(scored);
}

}  // namespace tagsnp
