// Seeded random small panels (people and names file contents) for the
// differential test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace panel_maker {

// splitmix64: small, fast and identical on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  int below(int bound);  // uniform in [0, bound), bound > 0
  bool chance(double probability);

 private:
  std::uint64_t state_;
};

struct RandomPanelFiles {
  std::string people;
  std::string names;
  std::string shape;  // the parameters drawn, for failure messages
};

RandomPanelFiles makeRandomPanel(Random& random);

// Tabs, carriage returns and newlines made visible; newlines still break lines.
std::string visible(std::string_view text);

}  // namespace panel_maker
