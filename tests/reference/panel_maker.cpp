/*
 * Draws a small people text and a matching names text from one Random stream, mixing awkward
 * labels, blank lines, line endings and masked alleles with the haplotypes. The panel-wide
 * parameters are drawn first, then a founder and a label per type, then the records, and the names
 * last. The generator is the only shared state, and each draw advances it. Adding, removing or
 * reordering draws therefore changes what a given seed produces from that point on. The parameters
 * drawn are also written to the shape string.
 */
#include "panel_maker.h"

#include <array>
#include <vector>

namespace panel_maker {

// Only the additive step is stored in state_; the mixing works on a copy. As the constant is odd,
// the state visits all 2^64 values before it repeats, and unsigned overflow is the intended
// wraparound.
std::uint64_t Random::next() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A zero bound would divide by zero, so callers with a computed bound must keep it positive.
int Random::below(int bound) {
  return static_cast<int>(next() % static_cast<std::uint64_t>(bound));
}

// The top 53 bits scaled by 2^-53 give an exact double in [0, 1). Probability 0 is therefore never
// true and 1 always is, yet both still use up a draw.
bool Random::chance(double probability) {
  return static_cast<double>(next() >> 11) * 0x1.0p-53 < probability;
}

namespace {

// Labels whose keys collide on purpose: 7/07, 0101/101, 12/12a, 5/+5/" 5",
// and 0/-0/x/abc.
constexpr std::array<std::string_view, 16> kLabels = {"7",  "07", "0101",    "101", "-3", "12a",
                                                      "x",  "0",  "+5",      " 5",  "12", "3",
                                                      "-0", "42", "1234567", "abc"};
// Repeated entries raise the odds: "ACGT" comes up 2 times in 10. With "A-" or "-" no column can
// tell two haplotypes apart.
constexpr std::array<std::string_view, 10> kAlphabets = {"AC",  "ACGT", "ACGT", "ACGT-", "01",
                                                         "01-", "A-",   "-",    "AB",    "A c"};
constexpr std::array<double, 5> kMutationRates = {0.0, 0.0, 0.02, 0.06, 0.3};
constexpr std::array<std::string_view, 5> kBlankLines = {"", " ", "\t", "\r", " \t\r"};

std::string randomHaplotype(Random& random, std::string_view alphabet, int columns) {
  std::string haplotype;
  for (int c = 0; c < columns; ++c)
    haplotype += alphabet[random.below(static_cast<int>(alphabet.size()))];
  return haplotype;
}

// The replacement may equal the old allele, so the real change rate is lower: with "AC" and rate
// 0.3 about 0.15 of the alleles change.
std::string mutated(Random& random, std::string haplotype, std::string_view alphabet, double rate) {
  for (char& allele : haplotype)
    if (random.chance(rate)) allele = alphabet[random.below(static_cast<int>(alphabet.size()))];
  return haplotype;
}

// Removes just the '\n', so text with CR LF endings then ends in a lone '\r'.
void dropFinalNewline(std::string& text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
}

std::string makeNames(Random& random, int columns, std::string& shape) {
  const int mode = random.below(3);
  // The count matches the columns, falls short or exceeds them: for 10 columns it is 10, 0 to 9,
  // or 11 to 13. Falling short needs columns > 0, as it is the bound of the draw.
  const int count = mode == 0   ? columns
                    : mode == 1 ? random.below(columns)
                                : columns + 1 + random.below(3);
  const std::string_view ending = random.chance(0.15) ? "\r\n" : "\n";
  std::string names;
  for (int i = 0; i < count; ++i) {
    // About one name in twenty is left as an empty line, and numbers may repeat.
    if (!random.chance(0.05)) names += "rs" + std::to_string(1 + random.below(999));
    names += ending;
  }
  const bool unterminated = random.chance(0.2);
  if (unterminated) dropFinalNewline(names);
  shape += " names=" + std::to_string(count) + (ending.size() == 2 ? " names-crlf" : "") +
           (unterminated ? " names-unterminated" : "");
  return names;
}

}  // namespace

RandomPanelFiles makeRandomPanel(Random& random) {
  const int records = random.below(61);
  const int columns = 1 + random.below(40);
  const int types = 1 + random.below(12);
  const std::string_view alphabet = kAlphabets[random.below(static_cast<int>(kAlphabets.size()))];
  const double rate = kMutationRates[random.below(static_cast<int>(kMutationRates.size()))];
  const bool identicalMembers = random.chance(0.3);
  const bool crlf = random.chance(0.2);
  const bool unterminated = random.chance(0.25);
  const bool blankLines = random.chance(0.15);
  const bool leadingTabs = random.chance(0.1);
  const std::string_view ending = crlf ? "\r\n" : "\n";

  // Related founders differ in few columns, which needs more tag SNPs.
  const bool relatedFounders = random.chance(0.5);
  const std::string ancestor = randomHaplotype(random, alphabet, columns);
  std::vector<std::string> founders;
  std::vector<std::string_view> labels;
  for (int t = 0; t < types; ++t) {
    founders.push_back(relatedFounders ? mutated(random, ancestor, alphabet, 0.08)
                                       : randomHaplotype(random, alphabet, columns));
    // Labels are drawn with replacement, so types with different founders can end up under the
    // same label.
    labels.push_back(kLabels[random.below(static_cast<int>(kLabels.size()))]);
  }

  RandomPanelFiles panel;
  std::vector<std::string> haplotypes;
  for (int r = 0; r < records; ++r) {
    const int type = random.below(types);
    std::string haplotype;
    // The r > 0 test comes first because below(0) is not allowed. The copied haplotype may belong
    // to another type, so it can break the uniformity that identicalMembers otherwise gives.
    if (r > 0 && random.chance(0.05)) {
      haplotype = haplotypes[random.below(r)];  // same haplotype across types
    } else {
      haplotype =
          identicalMembers ? founders[type] : mutated(random, founders[type], alphabet, rate);
    }
    // Stored for every record, copies included, so that below(r) indexes an existing entry in the
    // next rounds.
    haplotypes.push_back(haplotype);
    if (blankLines && random.chance(0.2)) {
      panel.people += std::string(kBlankLines[random.below(static_cast<int>(kBlankLines.size()))]);
      panel.people += ending;
    }
    if (leadingTabs && random.chance(0.5)) panel.people += random.chance(0.5) ? "\t" : "\t\t";
    panel.people += std::string(labels[type]) + "\t" + haplotype + std::string(ending);
  }
  if (unterminated) dropFinalNewline(panel.people);

  // This assigns the shape and makeNames appends to it, so the order of the two statements
  // matters.
  panel.shape = "records=" + std::to_string(records) + " columns=" + std::to_string(columns) +
                " types=" + std::to_string(types) + " alphabet=\"" + std::string(alphabet) +
                "\" mutation=" + std::to_string(rate) + (relatedFounders ? " related" : "") +
                (identicalMembers ? " identical" : "") + (crlf ? " crlf" : "") +
                (unterminated ? " unterminated" : "") + (blankLines ? " blank-lines" : "") +
                (leadingTabs ? " leading-tabs" : "");
  panel.names = makeNames(random, columns, panel.shape);
  return panel;
}

std::string visible(std::string_view text) {
  std::string shown;
  for (const char ch : text)
    if (ch == '\t')
      shown += "\\t";
    else if (ch == '\r')
      shown += "\\r";
    else if (ch == '\n')
      shown += "\\n\n";
    else
      shown += ch;
  return shown;
}

}  // namespace panel_maker
