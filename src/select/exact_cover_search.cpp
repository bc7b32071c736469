/*
 * Rows are sorted shortest first and their columns renumbered densely, so each column becomes a
 * bitset of the rows it meets and a partial cover is the OR of the chosen bitsets.
 * searchSmallestCover asks one CoverSearch for covers of growing size, and each find starts again
 * from nothing covered and recurses through extend. The node count and the timeout flag carry over
 * from one size to the next. A size that fails without a timeout raises the proven bound by one.
 */
#include "select/exact_cover_search.h"

#include <algorithm>
#include <unordered_map>

#include "shared/bitsets.h"

namespace tagsnp {
namespace {

class CoverSearch {
 public:
  CoverSearch(const std::vector<ProgramRow>& rows, std::chrono::steady_clock::time_point deadline)
      : deadline_(deadline) {
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Bit r stands for the r-th shortest row, so the lowest open bit found by extend is the open
    // row with the fewest branches. The stable order makes ties, and so the cover found,
    // repeatable.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
      return rows[x].columns.size() < rows[y].columns.size();
    });
    words_ = wordsFor(rows.size());
    std::unordered_map<int, int> indexOf;
    for (std::size_t r = 0; r < order.size(); ++r) {
      std::vector<int> local;
      for (int column : rows[order[r]].columns) {
        auto [found, added] = indexOf.emplace(column, static_cast<int>(columns_.size()));
        if (added) {
          columns_.push_back(column);
          // One block of words_ zero words per new column keeps its bits at local index * words_.
          rowBits_.resize(rowBits_.size() + words_, 0);
        }
        local.push_back(found->second);
        rowBits_[static_cast<std::size_t>(found->second) * words_ + r / kWordBits] |=
            Word{1} << (r % kWordBits);
      }
      rowColumns_.push_back(std::move(local));
    }
    rowCount_ = rows.size();
    blocked_.assign(columns_.size(), 0);
  }

  // A cover of `size` columns, or nothing (timedOut() says whether the
  // search was complete).
  std::optional<std::vector<int>> find(int size) {
    std::vector<Word> covered(words_, 0);
    // A successful extend leaves its columns here, so they must go before the next size.
    chosen_.clear();
    if (!extend(covered, size)) return std::nullopt;
    std::vector<int> cover;
    for (int local : chosen_) cover.push_back(columns_[static_cast<std::size_t>(local)]);
    return cover;
  }
  bool timedOut() const { return timedOut_; }

 private:
  bool extend(const std::vector<Word>& covered, int left) {
    std::size_t open = rowCount_;
    for (std::size_t w = 0; w < words_ && open == rowCount_; ++w) {
      // Bits past the last row are never set. With 3 rows all covered, the lowest zero is bit 3,
      // which is not below rowCount_ and so means done.
      const Word missing = ~covered[w];
      if (missing != 0) open = w * kWordBits + static_cast<std::size_t>(std::countr_zero(missing));
    }
    if (open >= rowCount_) return true;
    if (left == 0) return false;
    // The clock is read once in 4096 nodes, so a short search can finish without noticing the
    // deadline.
    if ((++nodes_ & 0xfff) == 0 && std::chrono::steady_clock::now() >= deadline_) timedOut_ = true;
    if (timedOut_) return false;
    std::vector<int> tried;
    bool found = false;
    std::vector<Word> next(words_);
    for (int local : rowColumns_[open]) {
      if (blocked_[static_cast<std::size_t>(local)] != 0) continue;
      const Word* bits = rowBits_.data() + static_cast<std::size_t>(local) * words_;
      for (std::size_t w = 0; w < words_; ++w) next[w] = covered[w] | bits[w];
      chosen_.push_back(local);
      if (extend(next, left - 1)) {
        found = true;
        break;
      }
      chosen_.pop_back();
      // Covers with this column were all tried: leave it out of the rest.
      blocked_[static_cast<std::size_t>(local)] = 1;
      tried.push_back(local);
      if (timedOut_) break;
    }
    // Runs after success and timeout too. Columns blocked by a caller were skipped above, so they
    // are not in tried and stay blocked.
    for (int local : tried) blocked_[static_cast<std::size_t>(local)] = 0;
    return found;
  }

  std::chrono::steady_clock::time_point deadline_;
  std::size_t words_ = 0;
  std::size_t rowCount_ = 0;
  std::vector<int> columns_;                  // local index -> column
  std::vector<Word> rowBits_;                 // local column -> the rows it is in
  std::vector<std::vector<int>> rowColumns_;  // row -> its local columns
  std::vector<char> blocked_;
  std::vector<int> chosen_;
  std::size_t nodes_ = 0;
  bool timedOut_ = false;
};

}  // namespace

SearchOutcome searchSmallestCover(const std::vector<ProgramRow>& rows, int lower, int upper,
                                  std::chrono::steady_clock::time_point deadline) {
  SearchOutcome outcome;
  outcome.bound = std::max(lower, 0);
  CoverSearch search(rows, deadline);
  // With lower 3 and upper 6, failures at 3 and 4 and a timeout at 5 return bound 5, incomplete.
  // If lower is not below upper, nothing is searched and the outcome is complete without a cover.
  for (int size = outcome.bound; size < upper; ++size) {
    outcome.cover = search.find(size);
    if (outcome.cover) {
      outcome.complete = true;
      return outcome;
    }
    if (search.timedOut()) return outcome;
    outcome.bound = size + 1;
  }
  outcome.complete = true;
  return outcome;
}

}  // namespace tagsnp
