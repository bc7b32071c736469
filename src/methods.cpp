#include "methods.h"

#include <Cbc_C_Interface.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <queue>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "records.h"

namespace tagsnp {
namespace {

using Word = std::uint64_t;
constexpr std::size_t kWordBits = 64;
constexpr char kNoAllele = kMaskCharacter;

// Columns compared per step of a pair census before it checks for an early stop.
constexpr std::size_t kCensusBlock = 64;
// The minimal cover counts this many separating columns beyond K per pair, so
// that it can put the pairs with the fewest choices into the program first.
constexpr int kSupportHint = 64;
// Row generation: rows in the first program, rows added per round, and a cap
// on the nonzeros of the program so that memory stays bounded.
constexpr std::size_t kAllRowsAtOnce = 4000;
constexpr std::size_t kFirstRows = 1000;
constexpr std::size_t kRowsPerRound = 1000;
constexpr std::size_t kNonzeroBudget = 500'000;

std::size_t pairIndex(std::size_t types, std::size_t a, std::size_t b) {
  return a * types - a * (a + 1) / 2 + (b - a - 1);
}

bool separates(std::string_view x, std::string_view y, std::size_t column) {
  return tellsApart(x[column], y[column]);
}

// Written branch-free so that the compiler vectorises it.
int countSeparating(std::string_view x, std::string_view y, std::size_t begin, std::size_t end) {
  int count = 0;
  for (std::size_t i = begin; i < end; ++i) {
    count += int{x[i] != y[i]} & int{x[i] != kNoAllele} & int{y[i] != kNoAllele};
  }
  return count;
}

// The validated problem with per-column lookups.
struct Panel {
  std::span<const std::string_view> consensus;
  int types = 0;
  int length = 0;
  int minSeparation = 1;
  std::vector<int> rankPosition;  // column -> place in the ranking
  std::vector<char> excluded;     // column -> 1 when it may not be used
  std::vector<int> excludedList;  // distinct excluded columns
  std::vector<int> include;       // distinct include columns in ranking order
  std::string byColumn;           // the consensus transposed: column c, then type

  std::string_view column(int c) const {
    const auto types = static_cast<std::size_t>(this->types);
    return std::string_view(byColumn).substr(static_cast<std::size_t>(c) * types, types);
  }

  std::size_t pairCount() const {
    return static_cast<std::size_t>(types) * static_cast<std::size_t>(std::max(types - 1, 0)) / 2;
  }
};

void checkInRange(const std::vector<int>& columns, int length, const std::string& what) {
  for (int column : columns) {
    if (column < 0 || column >= length) {
      throw std::invalid_argument(what + " column " + std::to_string(column) + " is out of range");
    }
  }
}

Panel makePanel(const SelectionProblem& problem) {
  Panel panel;
  panel.consensus = problem.consensus;
  panel.types = static_cast<int>(problem.consensus.size());
  panel.length = problem.consensus.empty() ? static_cast<int>(problem.ranking.size())
                                           : static_cast<int>(problem.consensus.front().size());
  panel.minSeparation = problem.minSeparation;
  const auto length = static_cast<std::size_t>(panel.length);
  for (std::string_view haplotype : problem.consensus) {
    if (haplotype.size() != length) {
      throw std::invalid_argument("consensus haplotypes differ in length");
    }
  }
  if (problem.minSeparation < 1) {
    throw std::invalid_argument("minimum separation must be at least 1");
  }
  if (problem.ranking.size() != length) {
    throw std::invalid_argument("ranking does not list every column once");
  }
  panel.rankPosition.assign(length, -1);
  for (std::size_t place = 0; place < length; ++place) {
    const int column = problem.ranking[place];
    if (column < 0 || column >= panel.length || panel.rankPosition[column] >= 0) {
      throw std::invalid_argument("ranking does not list every column once");
    }
    panel.rankPosition[column] = static_cast<int>(place);
  }
  checkInRange(problem.include, panel.length, "include");
  checkInRange(problem.exclude, panel.length, "exclude");
  panel.excluded.assign(length, 0);
  for (int column : problem.exclude) {
    panel.excluded[column] = 1;
  }
  for (int column = 0; column < panel.length; ++column) {
    if (panel.excluded[column] != 0) panel.excludedList.push_back(column);
  }
  std::vector<char> included(length, 0);
  for (int column : problem.include) {
    if (panel.excluded[column] != 0) {
      throw std::invalid_argument("column " + std::to_string(column) +
                                  " is both included and excluded");
    }
    if (included[column] == 0) panel.include.push_back(column);
    included[column] = 1;
  }
  std::sort(panel.include.begin(), panel.include.end(),
            [&](int x, int y) { return panel.rankPosition[x] < panel.rankPosition[y]; });
  const auto types = static_cast<std::size_t>(panel.types);
  panel.byColumn.resize(types * length);
  for (std::size_t type = 0; type < types; ++type) {
    for (std::size_t column = 0; column < length; ++column) {
      panel.byColumn[column * types + type] = problem.consensus[type][column];
    }
  }
  return panel;
}

// Columns a cover may still take: neither excluded nor already included.
std::vector<char> usableColumns(const Panel& panel) {
  std::vector<char> usable(panel.excluded.size());
  for (std::size_t column = 0; column < usable.size(); ++column) {
    usable[column] = panel.excluded[column] == 0 ? 1 : 0;
  }
  for (int column : panel.include) usable[column] = 0;
  return usable;
}

// Non-excluded separating columns of every pair (in pair order), counted
// exactly below `cap` and stored as `cap` from there on, with the totals.
struct PairCensus {
  std::vector<int> usable;
  std::size_t toSeparate = 0;
  std::size_t separable = 0;
};

PairCensus takeCensus(const Panel& panel, int cap) {
  PairCensus census;
  census.usable.resize(panel.pairCount());
  const auto length = static_cast<std::size_t>(panel.length);
  // Once cap + |exclude| columns separate a pair, at least cap of them are usable.
  const long long stopAt =
      static_cast<long long>(cap) + static_cast<long long>(panel.excludedList.size());
  std::size_t pair = 0;
  for (int a = 0; a < panel.types; ++a) {
    for (int b = a + 1; b < panel.types; ++b, ++pair) {
      const std::string_view x = panel.consensus[a];
      const std::string_view y = panel.consensus[b];
      long long total = 0;
      for (std::size_t begin = 0; begin < length && total < stopAt; begin += kCensusBlock) {
        total += countSeparating(x, y, begin, std::min(begin + kCensusBlock, length));
      }
      long long usable = total;
      if (total < stopAt) {
        for (int column : panel.excludedList) usable -= separates(x, y, column) ? 1 : 0;
      }
      census.usable[pair] = static_cast<int>(std::min<long long>(usable, cap));
      census.toSeparate += total > 0 ? 1 : 0;
      census.separable += usable > 0 ? 1 : 0;
    }
  }
  return census;
}

// Bits set in (definite ^ sameAllele) & open: the inner loop of every gain.
// Built twice on x86-64 so that CPUs with a popcount instruction use it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("popcnt", "default")))
#endif
std::size_t
countPartnersIn(const Word* definite, const Word* sameAllele, const Word* open, std::size_t words) {
  std::size_t count = 0;
  for (std::size_t w = 0; w < words; ++w) {
    count += static_cast<std::size_t>(std::popcount((definite[w] ^ sameAllele[w]) & open[w]));
  }
  return count;
}

// An n x n bit matrix over the types; row a holds a set of partners of type a.
class TypeMatrix {
 public:
  explicit TypeMatrix(int types)
      : words_((static_cast<std::size_t>(types) + kWordBits - 1) / kWordBits),
        bits_(static_cast<std::size_t>(types) * words_) {}

  std::size_t words() const { return words_; }
  std::span<Word> row(int a) {
    return {bits_.data() + static_cast<std::size_t>(a) * words_, words_};
  }
  std::span<const Word> row(int a) const {
    return {bits_.data() + static_cast<std::size_t>(a) * words_, words_};
  }
  void set(int a, int b) { row(a)[b / kWordBits] |= Word{1} << (b % kWordBits); }
  void clear(int a, int b) { row(a)[b / kWordBits] &= ~(Word{1} << (b % kWordBits)); }

 private:
  std::size_t words_;
  std::vector<Word> bits_;
};

// The types of one column grouped by allele. The column separates type a from
// exactly the definite types outside a's allele class.
class ColumnSplit {
 public:
  explicit ColumnSplit(const Panel& panel)
      : panel_(panel),
        words_((static_cast<std::size_t>(panel.types) + kWordBits - 1) / kWordBits),
        definite_(words_),
        typeClass_(static_cast<std::size_t>(panel.types)) {
    slot_.fill(-1);
  }

  void load(int column) {
    std::fill(definite_.begin(), definite_.end(), Word{0});
    classes_.clear();
    alleles_.clear();
    const std::string_view alleles = panel_.column(column);
    for (int type = 0; type < panel_.types; ++type) {
      const char allele = alleles[type];
      if (allele == kNoAllele) {
        typeClass_[type] = -1;
        continue;
      }
      int& slot = slot_[static_cast<unsigned char>(allele)];
      if (slot < 0) {
        slot = static_cast<int>(alleles_.size());
        alleles_.push_back(allele);
        classes_.resize(classes_.size() + words_, Word{0});
      }
      typeClass_[type] = slot;
      const Word bit = Word{1} << (type % kWordBits);
      definite_[type / kWordBits] |= bit;
      classes_[static_cast<std::size_t>(slot) * words_ + type / kWordBits] |= bit;
    }
    for (char allele : alleles_) slot_[static_cast<unsigned char>(allele)] = -1;
  }

  bool definite(int type) const { return typeClass_[type] >= 0; }

  // Word w of the set of types this column separates from a definite type.
  Word partners(int type, std::size_t w) const {
    return definite_[w] ^ classes_[static_cast<std::size_t>(typeClass_[type]) * words_ + w];
  }

  // Partners of a definite type, as the two bitsets whose XOR they are.
  const Word* definiteWords() const { return definite_.data(); }
  const Word* classWords(int type) const {
    return classes_.data() + static_cast<std::size_t>(typeClass_[type]) * words_;
  }

 private:
  const Panel& panel_;
  std::size_t words_;
  std::vector<Word> definite_;
  std::vector<Word> classes_;  // one bitset per allele, in order of appearance
  std::vector<char> alleles_;
  std::vector<int> typeClass_;  // type -> allele class, -1 for no allele
  std::array<int, 256> slot_{};
};

struct PairRef {
  std::size_t index;
  int a;
  int b;
};

// Remaining demand of every pair, with the open pairs (demand > 0) kept as a
// symmetric bit matrix so that a column's gain is a few popcounts per type.
class CoverState {
 public:
  CoverState(const Panel& panel, std::vector<int> remaining)
      : types_(panel.types),
        remaining_(std::move(remaining)),
        open_(panel.types),
        openDegree_(static_cast<std::size_t>(panel.types), 0) {
    std::size_t pair = 0;
    for (int a = 0; a < types_; ++a) {
      for (int b = a + 1; b < types_; ++b, ++pair) {
        if (remaining_[pair] > 0) {
          open_.set(a, b);
          open_.set(b, a);
          ++openDegree_[a];
          ++openDegree_[b];
          ++openPairs_;
        }
      }
    }
  }

  std::size_t openPairs() const { return openPairs_; }
  int remaining(std::size_t pair) const { return remaining_[pair]; }

  // Open pairs the loaded column separates.
  std::size_t gain(const ColumnSplit& split) const {
    std::size_t twice = 0;
    for (int a = 0; a < types_; ++a) {
      if (openDegree_[a] == 0 || !split.definite(a)) continue;
      twice += countPartnersIn(split.definiteWords(), split.classWords(a), open_.row(a).data(),
                               open_.words());
    }
    return twice / 2;
  }

  // Takes the loaded column: one less demand on every open pair it separates.
  void take(const ColumnSplit& split) {
    forEachOpenPair(split, [&](PairRef pair) {
      if (--remaining_[pair.index] == 0) {
        open_.clear(pair.a, pair.b);
        open_.clear(pair.b, pair.a);
        --openDegree_[pair.a];
        --openDegree_[pair.b];
        --openPairs_;
      }
    });
  }

  std::vector<PairRef> openPairList() const {
    std::vector<PairRef> pairs;
    for (int a = 0; a < types_; ++a) {
      forEachBitAbove(
          a, [&](std::size_t w) { return open_.row(a)[w]; },
          [&](int b) {
            pairs.push_back({pairIndex(types_, a, b), a, b});
          });
    }
    return pairs;
  }

 private:
  // Calls visit(b) for every b > a whose bit is set in the words bitsOf(w).
  template <class Bits, class Visit>
  void forEachBitAbove(int a, Bits bitsOf, Visit visit) const {
    const std::size_t first = static_cast<std::size_t>(a + 1);
    for (std::size_t w = first / kWordBits; w < open_.words(); ++w) {
      Word bits = bitsOf(w);
      if (w == first / kWordBits) bits &= ~Word{0} << (first % kWordBits);
      while (bits != 0) {
        visit(static_cast<int>(w * kWordBits + static_cast<std::size_t>(std::countr_zero(bits))));
        bits &= bits - 1;
      }
    }
  }

  template <class Visit>
  void forEachOpenPair(const ColumnSplit& split, Visit visit) const {
    for (int a = 0; a < types_; ++a) {
      if (openDegree_[a] == 0 || !split.definite(a)) continue;
      forEachBitAbove(
          a, [&](std::size_t w) { return split.partners(a, w) & open_.row(a)[w]; },
          [&](int b) {
            visit(PairRef{pairIndex(types_, a, b), a, b});
          });
    }
  }

  int types_;
  std::vector<int> remaining_;
  TypeMatrix open_;
  std::vector<int> openDegree_;  // open pairs per type, to skip closed types
  std::size_t openPairs_ = 0;
};

// The demands left once the include columns are taken.
CoverState startState(const Panel& panel, const PairCensus& census) {
  std::vector<int> demand(census.usable.size());
  for (std::size_t pair = 0; pair < demand.size(); ++pair) {
    demand[pair] = std::min(panel.minSeparation, census.usable[pair]);
  }
  CoverState state(panel, std::move(demand));
  ColumnSplit split(panel);
  for (int column : panel.include) {
    split.load(column);
    state.take(split);
  }
  return state;
}

// Lazy greedy: a column's gain only falls as pairs close, so a gain computed
// since the last take is exact, and if it still heads the queue it is the best.
std::vector<int> extendGreedily(const Panel& panel, CoverState& state,
                                const std::vector<char>& usable) {
  struct Candidate {
    std::size_t gain;
    int rankPosition;
    int column;
    std::size_t takenWhenComputed;
  };
  const auto worse = [](const Candidate& x, const Candidate& y) {
    return x.gain != y.gain ? x.gain < y.gain : x.rankPosition > y.rankPosition;
  };
  std::vector<int> taken;
  if (state.openPairs() == 0) return taken;
  std::priority_queue<Candidate, std::vector<Candidate>, decltype(worse)> queue(worse);
  ColumnSplit split(panel);
  for (int column = 0; column < panel.length; ++column) {
    if (usable[column] == 0) continue;
    split.load(column);
    const std::size_t gain = state.gain(split);
    if (gain > 0) queue.push({gain, panel.rankPosition[column], column, 0});
  }
  while (state.openPairs() > 0) {
    if (queue.empty()) throw std::logic_error("open demand with no column left to meet it");
    Candidate best = queue.top();
    queue.pop();
    split.load(best.column);
    if (best.takenWhenComputed == taken.size()) {
      state.take(split);
      taken.push_back(best.column);
      continue;
    }
    best.gain = state.gain(split);
    best.takenWhenComputed = taken.size();
    if (best.gain > 0) queue.push(best);
  }
  return taken;
}

std::size_t countSeparated(const Panel& panel, const std::vector<int>& columns) {
  TypeMatrix covered(panel.types);
  ColumnSplit split(panel);
  for (int column : columns) {
    split.load(column);
    for (int a = 0; a < panel.types; ++a) {
      if (!split.definite(a)) continue;
      const std::span<Word> row = covered.row(a);
      for (std::size_t w = 0; w < row.size(); ++w) row[w] |= split.partners(a, w);
    }
  }
  std::size_t twice = 0;
  for (int a = 0; a < panel.types; ++a) {
    for (Word word : covered.row(a)) twice += static_cast<std::size_t>(std::popcount(word));
  }
  return twice / 2;
}

Selection describe(const Panel& panel, const PairCensus& census, std::vector<int> columns) {
  Selection selection;
  selection.pairsToSeparate = census.toSeparate;
  selection.pairsSeparable = census.separable;
  selection.pairsSeparated = countSeparated(panel, columns);
  selection.columns = std::move(columns);
  return selection;
}

// ---- Minimum cover: 0-1 program over a growing set of pair rows ----------

struct ProgramRow {
  PairRef pair;
  int demand;
  std::vector<int> columns;  // usable columns that separate the pair
};

ProgramRow makeRow(const Panel& panel, const std::vector<char>& usable, PairRef pair, int demand) {
  ProgramRow row{pair, demand, {}};
  const std::string_view x = panel.consensus[pair.a];
  const std::string_view y = panel.consensus[pair.b];
  for (int column = 0; column < panel.length; ++column) {
    if (usable[column] != 0 && separates(x, y, static_cast<std::size_t>(column))) {
      row.columns.push_back(column);
    }
  }
  return row;
}

struct ProgramResult {
  std::vector<int> columns;  // best solution of the rows given, empty if none
  bool found = false;
  bool proven = false;
  double bound = 0;
};

// CBC's C interface, loaded when the minimal cover first needs it: the other
// methods neither pay for loading the solver's libraries at start-up nor need
// them installed.
struct CbcApi {
  decltype(&Cbc_newModel) newModel;
  decltype(&Cbc_deleteModel) deleteModel;
  decltype(&Cbc_setLogLevel) setLogLevel;
  decltype(&Cbc_setParameter) setParameter;
  decltype(&Cbc_setMaximumSeconds) setMaximumSeconds;
  decltype(&Cbc_addCol) addCol;
  decltype(&Cbc_addRow) addRow;
  decltype(&Cbc_setMIPStartI) setMIPStartI;
  decltype(&Cbc_solve) solve;
  decltype(&Cbc_isProvenOptimal) isProvenOptimal;
  decltype(&Cbc_getBestPossibleObjValue) getBestPossibleObjValue;
  decltype(&Cbc_bestSolution) bestSolution;
};

CbcApi loadCbc() {
  void* library = nullptr;
  for (const char* name : {"libCbcSolver.so", "libCbcSolver.so.3"})
    if ((library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
  if (library == nullptr)
    throw RunError(std::string("the minimal method needs the CBC solver library: ") + ::dlerror());
  auto symbol = [library](const char* name) {
    void* address = ::dlsym(library, name);
    if (address == nullptr) throw RunError(std::string("the CBC library lacks ") + name);
    return address;
  };
  auto bind = [&symbol](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol(name));
  };
  CbcApi api{};
  bind(api.newModel, "Cbc_newModel");
  bind(api.deleteModel, "Cbc_deleteModel");
  bind(api.setLogLevel, "Cbc_setLogLevel");
  bind(api.setParameter, "Cbc_setParameter");
  bind(api.setMaximumSeconds, "Cbc_setMaximumSeconds");
  bind(api.addCol, "Cbc_addCol");
  bind(api.addRow, "Cbc_addRow");
  bind(api.setMIPStartI, "Cbc_setMIPStartI");
  bind(api.solve, "Cbc_solve");
  bind(api.isProvenOptimal, "Cbc_isProvenOptimal");
  bind(api.getBestPossibleObjValue, "Cbc_getBestPossibleObjValue");
  bind(api.bestSolution, "Cbc_bestSolution");
  return api;
}

const CbcApi& cbc() {
  static const CbcApi api = loadCbc();
  return api;
}

struct CbcModelDeleter {
  void operator()(Cbc_Model* model) const { cbc().deleteModel(model); }
};

// min sum x_c  subject to  sum of x_c over the row's columns >= demand, per row.
ProgramResult solveRows(const Panel& panel, const std::vector<ProgramRow>& rows,
                        const std::vector<int>& incumbent, double seconds) {
  std::vector<int> variableOf(static_cast<std::size_t>(panel.length), -1);
  std::vector<int> columnOf;
  for (const ProgramRow& row : rows) {
    for (int column : row.columns) {
      if (variableOf[column] < 0) {
        variableOf[column] = static_cast<int>(columnOf.size());
        columnOf.push_back(column);
      }
    }
  }
  std::unique_ptr<Cbc_Model, CbcModelDeleter> model(cbc().newModel());
  cbc().setLogLevel(model.get(), 0);
  cbc().setParameter(model.get(), "log", "0");
  cbc().setParameter(model.get(), "slog", "0");
  cbc().setParameter(model.get(), "timeMode", "elapsed");
  cbc().setMaximumSeconds(model.get(), std::max(seconds, 0.01));
  for (std::size_t variable = 0; variable < columnOf.size(); ++variable) {
    cbc().addCol(model.get(), "", 0.0, 1.0, 1.0, 1, 0, nullptr, nullptr);
  }
  std::vector<int> indices;
  std::vector<double> ones;
  for (const ProgramRow& row : rows) {
    indices.clear();
    for (int column : row.columns) indices.push_back(variableOf[column]);
    ones.assign(indices.size(), 1.0);
    cbc().addRow(model.get(), "", static_cast<int>(indices.size()), indices.data(), ones.data(),
                 'G', static_cast<double>(row.demand));
  }
  std::vector<int> startIndex(columnOf.size());
  std::vector<double> startValue(columnOf.size(), 0.0);
  for (std::size_t variable = 0; variable < columnOf.size(); ++variable) {
    startIndex[variable] = static_cast<int>(variable);
  }
  for (int column : incumbent) {
    if (variableOf[column] >= 0) startValue[variableOf[column]] = 1.0;
  }
  cbc().setMIPStartI(model.get(), static_cast<int>(columnOf.size()), startIndex.data(),
                     startValue.data());
  cbc().solve(model.get());

  ProgramResult result;
  result.proven = cbc().isProvenOptimal(model.get()) != 0;
  result.bound = cbc().getBestPossibleObjValue(model.get());
  if (const double* solution = cbc().bestSolution(model.get()); solution != nullptr) {
    result.found = true;
    for (std::size_t variable = 0; variable < columnOf.size(); ++variable) {
      if (solution[variable] > 0.5) result.columns.push_back(columnOf[variable]);
    }
  }
  return result;
}

// Row generation: solve over the pairs with the fewest separating columns,
// add the pairs the answer leaves open, and repeat. A program over a subset
// of the rows bounds the full one from below, so an answer that meets every
// demand and is optimal for its rows is optimal; open answers are completed
// greedily so that a valid cover is always at hand.
class MinimumSearch {
 public:
  using Clock = std::chrono::steady_clock;

  MinimumSearch(const Panel& panel, const PairCensus& census, const CoverState& start,
                std::vector<char> usable, Clock::time_point deadline)
      : panel_(panel),
        census_(census),
        start_(start),
        usable_(std::move(usable)),
        deadline_(deadline) {}

  // Improves `best` (a valid cover beyond the include columns) in place.
  void run(std::vector<int>& best) {
    std::vector<PairRef> pending = start_.openPairList();
    for (const PairRef& pair : pending)
      bound_ = std::max(bound_, double(start_.remaining(pair.index)));
    addRows(pending, pending.size() <= kAllRowsAtOnce ? pending.size() : kFirstRows);
    optimal_ = provenBy(best.size());
    while (!optimal_ && Clock::now() < deadline_) {
      const double seconds = std::chrono::duration<double>(deadline_ - Clock::now()).count();
      const ProgramResult program = solveRows(panel_, rows_, best, seconds);
      if (std::isfinite(program.bound)) bound_ = std::max(bound_, program.bound);
      if (!program.found) break;
      CoverState state = start_;
      ColumnSplit split(panel_);
      for (int column : program.columns) {
        split.load(column);
        state.take(split);
      }
      if (state.openPairs() == 0) {
        if (program.columns.size() < best.size()) best = program.columns;
        optimal_ = program.proven;
        if (!program.proven) break;  // out of time
        continue;
      }
      std::vector<PairRef> open = state.openPairList();
      std::vector<char> usable = usable_;
      for (int column : program.columns) usable[column] = 0;
      std::vector<int> completed = program.columns;
      for (int column : extendGreedily(panel_, state, usable)) completed.push_back(column);
      if (completed.size() < best.size()) best = std::move(completed);
      if (provenBy(best.size()) || addRows(open, kRowsPerRound) == 0) break;
    }
    optimal_ = optimal_ || provenBy(best.size());
    if (optimal_) bound_ = static_cast<double>(best.size());
  }

  bool optimal() const { return optimal_; }
  double bound() const { return bound_; }

 private:
  bool provenBy(std::size_t size) const {
    return static_cast<double>(size) <= std::ceil(bound_ - 1e-6);
  }

  // Adds up to `limit` of the pairs, those with the fewest separating columns
  // first, while the nonzero budget lasts; returns the number added.
  std::size_t addRows(std::vector<PairRef>& pairs, std::size_t limit) {
    std::sort(pairs.begin(), pairs.end(), [&](const PairRef& x, const PairRef& y) {
      const int hx = census_.usable[x.index];
      const int hy = census_.usable[y.index];
      return hx != hy ? hx < hy : x.index < y.index;
    });
    std::size_t added = 0;
    for (; added < std::min(limit, pairs.size()); ++added) {
      ProgramRow row = makeRow(panel_, usable_, pairs[added], start_.remaining(pairs[added].index));
      if (nonzeros_ + row.columns.size() > kNonzeroBudget && !rows_.empty()) break;
      nonzeros_ += row.columns.size();
      rows_.push_back(std::move(row));
    }
    return added;
  }

  const Panel& panel_;
  const PairCensus& census_;
  const CoverState& start_;
  std::vector<char> usable_;
  Clock::time_point deadline_;
  std::vector<ProgramRow> rows_;
  std::size_t nonzeros_ = 0;
  bool optimal_ = false;
  double bound_ = 0;
};

}  // namespace

Selection greedyCover(const SelectionProblem& problem) {
  const Panel panel = makePanel(problem);
  const PairCensus census = takeCensus(panel, panel.minSeparation);
  CoverState state = startState(panel, census);
  std::vector<int> columns = panel.include;
  for (int column : extendGreedily(panel, state, usableColumns(panel))) columns.push_back(column);
  return describe(panel, census, std::move(columns));
}

Selection minimalCover(const SelectionProblem& problem, double timeLimitSeconds) {
  using Clock = MinimumSearch::Clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(std::max(timeLimitSeconds, 0.0)));
  const Panel panel = makePanel(problem);
  const PairCensus census = takeCensus(panel, panel.minSeparation + kSupportHint);
  const CoverState start = startState(panel, census);
  std::vector<char> usable = usableColumns(panel);
  CoverState greedyState = start;
  std::vector<int> best = extendGreedily(panel, greedyState, usable);

  bool optimal = true;
  double bound = 0;
  if (start.openPairs() > 0) {
    MinimumSearch search(panel, census, start, std::move(usable), deadline);
    search.run(best);
    optimal = search.optimal();
    bound = search.bound();
  }
  std::vector<int> columns = panel.include;
  columns.insert(columns.end(), best.begin(), best.end());
  std::sort(columns.begin(), columns.end(),
            [&](int x, int y) { return panel.rankPosition[x] < panel.rankPosition[y]; });
  Selection selection = describe(panel, census, std::move(columns));
  selection.optimal = optimal;
  selection.bound = bound + static_cast<double>(panel.include.size());
  return selection;
}

}  // namespace tagsnp
