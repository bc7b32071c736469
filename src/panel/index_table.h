// Indices of a list in one flat open-addressing table, each found by a
// text that a key function gives for it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace tagsnp::panel {

// Filled to at most 80 %: eight bytes a slot and no allocation per entry, as a panel may have
// millions of columns (fewer than 2^32). `key(index)` gives the text of an
// index in the table; texts must not change while their index is in it.
template <typename Key>
class IndexTable {
 public:
  static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

  IndexTable(std::size_t expected, Key key)
      : key_(key), slots_(std::bit_ceil(std::max<std::size_t>(expected + expected / 4, 16))) {}

  // The index whose text is `text`, or kAbsent.
  std::size_t find(std::string_view text) const {
    const std::size_t hash = std::hash<std::string_view>{}(text);
    for (std::size_t at = hash & mask(); slots_[at].index != 0; at = (at + 1) & mask()) {
      const Slot& slot = slots_[at];
      if (slot.tag == tagOf(hash) && key_(slot.index - 1) == text) return slot.index - 1;
    }
    return kAbsent;
  }

  // Adds `index`, whose text `text` is not in the table yet.
  void insert(std::size_t index, std::string_view text) {
    const std::size_t hash = std::hash<std::string_view>{}(text);
    std::size_t at = hash & mask();
    while (slots_[at].index != 0) at = (at + 1) & mask();
    slots_[at] = {static_cast<std::uint32_t>(index + 1), tagOf(hash)};
  }

 private:
  struct Slot {
    std::uint32_t index = 0;  // index + 1; 0 for an empty slot
    std::uint32_t tag = 0;    // high bits of the text's hash, to skip most comparisons
  };
  std::size_t mask() const { return slots_.size() - 1; }
  static std::uint32_t tagOf(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

  Key key_;
  std::vector<Slot> slots_;
};

}  // namespace tagsnp::panel
