/*
 * One thread fills a ring of batches and the caller empties them in the same ring order, which
 * keeps the variants in the order read. Each batch's full flag, changed under the mutex, says who
 * owns it: the thread while it is false, the caller while it is true, so the contents are used
 * without the lock. The last batch is not given back, so once it is used up further calls to
 * next() return false.
 */
#include "panel/read_ahead.h"

#include <algorithm>
#include <utility>

namespace tagsnp::panel {

namespace {

// Bytes of calls a batch may hold, and the most variants in one.
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
constexpr std::size_t kMostPerBatch = 256;

}  // namespace

std::size_t variantsPerBatch(std::size_t samples) {
  const std::size_t perVariant = samples * sizeof(GenotypeCall) + sizeof(Variant);
  // The lower bound of 1 matters: with empty batches run() would hand them over forever without
  // reading.
  return std::clamp<std::size_t>(kBatchBytes / perVariant, 1, kMostPerBatch);
}

ReadAhead::ReadAhead(Reader read, std::size_t samples) : read_(std::move(read)) {
  const std::size_t size = variantsPerBatch(samples);
  for (auto& batch : batches_) batch.variants.resize(size);
  thread_ = std::thread([this] { run(); });
}

ReadAhead::~ReadAhead() {
  {
    // Set under the mutex, so that run() cannot miss it between testing its condition and going to
    // sleep.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ReadAhead::run() {
  for (std::size_t index = 0;; index = (index + 1) % kBatches) {
    Batch& batch = batches_[index];
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !batch.full || stopping_; });
      if (stopping_) return;
    }
    // The caller does not touch a batch that is not full.
    batch.count = 0;
    try {
      while (batch.count < batch.variants.size() && !batch.last) {
        if (read_(batch.variants[batch.count]))
          ++batch.count;
        else
          batch.last = true;
      }
    } catch (...) {
      batch.error = std::current_exception();
      batch.last = true;
    }
    {
      const std::lock_guard lock(mutex_);
      batch.full = true;
    }
    changed_.notify_all();
    if (batch.last) return;
  }
}

bool ReadAhead::next(Variant& variant) {
  for (;;) {
    Batch& batch = batches_[current_];
    if (!holding_) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return batch.full; });
      holding_ = true;
      taken_ = 0;
    }
    if (taken_ < batch.count) {
      std::swap(variant, batch.variants[taken_++]);
      return true;
    }
    if (batch.last) {
      if (batch.error) std::rethrow_exception(std::exchange(batch.error, nullptr));
      return false;
    }
    {
      const std::lock_guard lock(mutex_);
      batch.full = false;
    }
    changed_.notify_all();
    holding_ = false;
    current_ = (current_ + 1) % kBatches;
  }
}

}  // namespace tagsnp::panel
