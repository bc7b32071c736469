/*
 * Checks both numbering functions on short literal lists, comparing the written labels, the legend
 * and the reason with expected values. The table cases pin the limits of what is kept as it is:
 * leading zeros, the 64-bit maximum and repeats. The others pin the order in which numbers are
 * given.
 */
#include "panel/labels.h"

#include <gtest/gtest.h>

namespace {

using namespace tagsnp::panel;
using Strings = std::vector<std::string>;

TEST(NumberTableLabels, AllDigitLabelsAreWrittenAsTheyAre) {
  // Leading zeros are no obstacle in themselves: 0101, 0201 and 7 reduce to the different numbers
  // 101, 201 and 7.
  const Strings labels{"0101", "0201", "0101", "7"};
  const auto numbered = numberTableLabels(labels);
  EXPECT_EQ(numbered.written, labels);
  EXPECT_TRUE(numbered.legend.empty());
}

TEST(NumberTableLabels, LabelsTagsnpWouldReadAsOneNumberOrCannotReadAreNumbered) {
  struct Case {
    Strings labels;
    std::string reason;  // empty: written as they are
  };
  const std::vector<Case> cases{
      {{"7", "07", "7"}, "labels 7 and 07 read as the same number"},
      {{"0", "00"}, "labels 0 and 00 read as the same number"},
      {{"0101", "101"}, "labels 0101 and 101 read as the same number"},
      {{"1", "9223372036854775808"}, "label 9223372036854775808 does not fit in 64 bits"},
      {{"1", "99999999999999999999"}, "label 99999999999999999999 does not fit in 64 bits"},
      {{"1", "B*07"}, "label B*07 is not a number"},
      {{"9223372036854775807", "0009223372036854775807"},
       "labels 9223372036854775807 and 0009223372036854775807 read as the same number"},
      {{"9223372036854775807", "0", "0101", "0101"}, ""},  // the largest fits; repeats are fine
  };
  for (const auto& [labels, reason] : cases) {
    const auto numbered = numberTableLabels(labels);
    EXPECT_EQ(numbered.reason, reason) << labels.back();
    if (reason.empty()) {
      EXPECT_EQ(numbered.written, labels);
      EXPECT_TRUE(numbered.legend.empty());
    } else {
      // Numbers follow first appearance, so the front label gets 1 whichever label caused the
      // numbering.
      EXPECT_EQ(numbered.written.front(), "1") << labels.back();
      EXPECT_EQ(numbered.legend.front(), labels.front()) << labels.back();
    }
  }
  // 07 gets a number of its own, so two texts that read as one number stay two types.
  EXPECT_EQ(numberTableLabels({"7", "07", "7"}).written, (Strings{"1", "2", "1"}));
}

TEST(NumberTableLabels, OneTextLabelNumbersThemAllByFirstAppearance) {
  // "2" must not stay 2: it would then be the same type as "A*02:01".
  const auto numbered = numberTableLabels({"B*07", "A*02:01", "2", "B*07", "A*02:01"});
  EXPECT_EQ(numbered.written, (Strings{"1", "2", "3", "1", "2"}));
  EXPECT_EQ(numbered.legend, (Strings{"B*07", "A*02:01", "2"}));
}

TEST(NumberCoreHaplotypes, FallingFrequencyThenFirstAppearance) {
  // AA occurs three times, GA and AT twice each, CC once; GA precedes AT because it appears first.
  const auto numbered = numberCoreHaplotypes({"GA", "AT", "AA", "GA", "AT", "AA", "AA", "CC"});
  EXPECT_EQ(numbered.legend, (Strings{"AA", "GA", "AT", "CC"}));
  EXPECT_EQ(numbered.written, (Strings{"2", "3", "1", "2", "3", "1", "1", "4"}));
}

}  // namespace
