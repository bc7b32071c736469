/*
 * Holds the append for index lists and a haplotype hash that mixes eight-byte words.
 */
#include "records.h"

#include <cstring>

namespace tagsnp {

void insert(IndexList& list, int number) { list.push_back(number); }

std::uint64_t hashHaplotype(std::string_view text) {
  // Four independent lanes, so that the multiplications overlap.
  std::uint64_t lanes[4] = {0x9E3779B97F4A7C15ull ^ text.size(), 0xC2B2AE3D27D4EB4Full,
                            0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
  auto mix = [](std::uint64_t& hash, std::uint64_t word) {
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 31;
  };
  std::size_t i = 0;
  // A text of 45 bytes takes one round of 32, one word of 8 and a tail of 5.
  for (; i + 32 <= text.size(); i += 32) {
    std::uint64_t words[4];
    std::memcpy(words, text.data() + i, 32);
    for (int k = 0; k < 4; ++k) mix(lanes[k], words[k]);
  }
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    mix(lanes[0], word);
  }
  // The last 0 to 7 bytes are padded with zeros; the size seeded into lane 0 sets padded texts of
  // different lengths apart.
  std::uint64_t tail = 0;
  std::memcpy(&tail, text.data() + i, text.size() - i);
  mix(lanes[1], tail);
  std::uint64_t hash = lanes[0];
  for (int k = 1; k < 4; ++k) mix(hash, lanes[k]);
  return hash | 1;
}

}  // namespace tagsnp
