#include "panel/labels.h"

#include <gtest/gtest.h>

namespace {

using namespace tagsnp::panel;
using Strings = std::vector<std::string>;

TEST(NumberTableLabels, AllDigitLabelsAreWrittenAsTheyAre) {
  const Strings labels{"0101", "0201", "0101", "7"};
  const auto numbered = numberTableLabels(labels);
  EXPECT_EQ(numbered.written, labels);
  EXPECT_TRUE(numbered.legend.empty());
}

TEST(NumberTableLabels, OneTextLabelNumbersThemAllByFirstAppearance) {
  // "2" must not stay 2: it would then be the same type as "A*02:01".
  const auto numbered = numberTableLabels({"B*07", "A*02:01", "2", "B*07", "A*02:01"});
  EXPECT_EQ(numbered.written, (Strings{"1", "2", "3", "1", "2"}));
  EXPECT_EQ(numbered.legend, (Strings{"B*07", "A*02:01", "2"}));
}

TEST(NumberCoreHaplotypes, FallingFrequencyThenFirstAppearance) {
  const auto numbered = numberCoreHaplotypes({"GA", "AT", "AA", "GA", "AT", "AA", "AA", "CC"});
  EXPECT_EQ(numbered.legend, (Strings{"AA", "GA", "AT", "CC"}));
  EXPECT_EQ(numbered.written, (Strings{"2", "3", "1", "2", "3", "1", "1", "4"}));
}

}  // namespace
