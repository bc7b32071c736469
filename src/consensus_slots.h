// The consensus rows the one pass over the people file folds into: the
// arena that owns them, a type's partial consensus, and the directory of
// types that the pass's threads share. Used only by people_pass.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "shared/fold_check.h"
#include "shared/kernels.h"

namespace tagsnp::pass_detail {

// Rows of consensus that live until the pass is done.
class Arena {
 public:
  char* take(std::size_t size) {
    if (left_ < size) {
      const std::size_t block = std::max<std::size_t>(size, std::size_t{1} << 20);
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(block));
      next_ = blocks_.back().get();
      left_ = block;
    }
    char* row = next_;
    next_ += size;
    left_ -= size;
    return row;
  }
  void moveBlocksTo(std::vector<std::unique_ptr<char[]>>& owner) {
    for (auto& block : blocks_) owner.push_back(std::move(block));
    blocks_.clear();
    left_ = 0;
  }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

// A consensus being folded: nothing, one haplotype (viewed, not copied, so
// that a single member costs nothing), or a row of its own.
struct Partial {
  const char* single = nullptr;
  char* row = nullptr;

  // Folds `haplotype` in; returns whether its first `checked` bytes are
  // printable ASCII, found in the same pass over them.
  bool add(const char* haplotype, std::size_t length, std::size_t checked, Arena& arena) {
    if (row != nullptr) return foldMemberChecked(row, haplotype, length, checked);
    if (single != nullptr) {
      row = arena.take(length);
      return foldPairChecked(row, single, haplotype, length, checked);
    }
    single = haplotype;
    return onlyPrintable(haplotype, checked);
  }
  void addPartial(const Partial& other, std::size_t length, Arena& arena) {
    if (other.row != nullptr)
      add(other.row, length, 0, arena);
    else if (other.single != nullptr)
      add(other.single, length, 0, arena);
  }
  const char* consensus() const { return row != nullptr ? row : single; }
};

// A type, shared by the threads; its partial is guarded by `busy`.
struct TypeSlot {
  explicit TypeSlot(std::int64_t key) : key(key) {}
  std::int64_t key;
  std::atomic_flag busy;
  Partial partial;
  std::size_t members = 0;  // set after the pass
  std::size_t rank = 0;     // place in key order, set after the pass
};

// The types by key, in shards of their own lock each, so that threads
// meeting their types at once seldom wait for one another.
class TypeDirectory {
 public:
  TypeSlot* find(std::int64_t key) {
    Shard& shard = shards_[shardOf(key)];
    std::lock_guard<std::mutex> hold(shard.mutex);
    auto [at, added] = shard.slotOf.try_emplace(key, nullptr);
    if (added) at->second = &shard.slots.emplace_back(key);
    return at->second;
  }
  // Every type met, in no particular order.
  std::vector<TypeSlot*> slots() {
    std::vector<TypeSlot*> all;
    for (Shard& shard : shards_)
      for (TypeSlot& slot : shard.slots) all.push_back(&slot);
    return all;
  }

 private:
  static constexpr std::size_t kShards = 64;
  static std::size_t shardOf(std::int64_t key) {
    // The top 6 bits of the key, mixed: one of the 64 shards.
    const std::uint64_t mixed = static_cast<std::uint64_t>(key) * 0x9e3779b97f4a7c15ULL;
    return static_cast<std::size_t>(mixed >> 58);
  }
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::int64_t, TypeSlot*> slotOf;
    std::deque<TypeSlot> slots;
  };
  std::array<Shard, kShards> shards_;
};

}  // namespace tagsnp::pass_detail
