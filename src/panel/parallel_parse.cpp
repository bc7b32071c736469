/*
 * Parses a stream of records on several threads and hands the variants back in stream order. A
 * worker takes a free batch, numbers it and fills it with raw records under the mutex, then parses
 * it unlocked and marks it ready. next() waits for the batch whose number is due, gives out its
 * variants one by one and frees it for refilling. It uses held_ and taken_ without the lock, so
 * only one thread may call it.
 */
#include "panel/parallel_parse.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "panel/read_ahead.h"

namespace tagsnp::panel {

ParallelParse::ParallelParse(ReadRecord read, ParseRecord parse, std::size_t workers,
                             std::size_t samples)
    : read_(std::move(read)), parse_(std::move(parse)) {
  workers = std::max<std::size_t>(workers, 1);
  const std::size_t size = variantsPerBatch(samples);
  // One batch being filled per worker and one more ready for the caller
  // each, so that no worker waits on another's turn.
  batches_.resize(2 * workers + 1);
  for (auto& batch : batches_) {
    batch.records = std::vector<RawRecord>(size);
    batch.variants.resize(size);
  }
  threads_.reserve(workers);
  try {
    for (std::size_t worker = 0; worker < workers; ++worker)
      threads_.emplace_back([this, worker] { work(worker); });
  } catch (const std::system_error&) {
    // No room for another thread: those started do the work, unless none
    // could be.
    if (threads_.empty()) throw;
  }
}

// A worker finishes the batch in hand before it sees stopping_; the joins keep the batches alive
// until no thread uses them.
ParallelParse::~ParallelParse() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void ParallelParse::work(std::size_t worker) {
  for (;;) {
    Batch* batch = nullptr;
    bool endedHere = false;
    {
      std::unique_lock lock(mutex_);
      const auto freeBatch = [&] {
        const auto found = std::find_if(batches_.begin(), batches_.end(), [](const Batch& b) {
          return b.state == Batch::State::kFree;
        });
        return found == batches_.end() ? nullptr : &*found;
      };
      changed_.wait(lock, [&] { return stopping_ || ended_ || freeBatch() != nullptr; });
      if (stopping_ || ended_) return;
      batch = freeBatch();
      batch->state = Batch::State::kFilling;
      // The number and the records are taken in one hold of the lock, so sequence order is stream
      // order even when a later batch is parsed sooner.
      batch->sequence = nextSequence_++;
      batch->count = 0;
      batch->last = batch->unreadable = false;
      batch->error = nullptr;
      // The records are read under the lock: one reader at a time, in order.
      batch->recordCount = 0;
      while (batch->recordCount < batch->records.size()) {
        // A status of -1 ends the stream and a lower one marks it unreadable; either way the
        // records already in the batch are still parsed.
        const int status = read_(batch->records[batch->recordCount]);
        if (status < 0) {
          batch->last = true;
          batch->unreadable = status < -1;
          ended_ = endedHere = true;
          break;
        }
        ++batch->recordCount;
      }
    }
    if (endedHere) changed_.notify_all();
    parseBatch(worker, *batch);
    {
      const std::lock_guard lock(mutex_);
      batch->state = Batch::State::kReady;
    }
    changed_.notify_all();
  }
}

void ParallelParse::parseBatch(std::size_t worker, Batch& batch) {
  try {
    for (std::size_t index = 0; index < batch.recordCount; ++index) {
      const Parsed parsed = parse_(worker, batch.records[index], batch.variants[batch.count]);
      // Only a kept record advances count, so a skipped one's place is used again: three records
      // with the middle one skipped leave variants at 0 and 1.
      if (parsed == Parsed::kKept) ++batch.count;
      if (parsed == Parsed::kUnreadable) {
        batch.unreadable = true;
        batch.last = true;
        return;
      }
    }
  } catch (...) {
    // Held for next() to rethrow on the caller's thread, after the variants kept before the
    // failure; an exception leaving a worker would end the program.
    batch.error = std::current_exception();
    batch.last = true;
  }
}

ParallelParse::Next ParallelParse::next(Variant& variant) {
  for (;;) {
    if (held_ == nullptr) {
      std::unique_lock lock(mutex_);
      const auto ready = [&]() -> Batch* {
        for (auto& batch : batches_)
          if (batch.state == Batch::State::kReady && batch.sequence == expected_) return &batch;
        return nullptr;
      };
      changed_.wait(lock, [&] { return ready() != nullptr; });
      held_ = ready();
      taken_ = 0;
    }
    if (taken_ < held_->count) {
      std::swap(variant, held_->variants[taken_++]);
      return Next::kVariant;
    }
    // A batch that ends the stream stays held: what comes after it is
    // never read.
    if (held_->error) std::rethrow_exception(std::exchange(held_->error, nullptr));
    // Tested before `last`, which is also set on an unreadable batch and would report a plain end.
    if (held_->unreadable) return Next::kUnreadable;
    if (held_->last) return Next::kEnd;
    {
      const std::lock_guard lock(mutex_);
      held_->state = Batch::State::kFree;
      ++expected_;
    }
    changed_.notify_all();
    held_ = nullptr;
  }
}

}  // namespace tagsnp::panel
