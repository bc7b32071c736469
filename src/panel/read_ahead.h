// Reading variants on a thread of its own, ahead of the caller: while the
// caller builds the panel from one batch of variants, the thread parses and
// decodes the next ones. The caller gets the same variants in the same
// order as from reading them itself, and an error where reading met it.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "panel/variant.h"

namespace tagsnp::panel {

// Variants of `samples` calls each that a batch passed between threads
// holds: about 1 MB of calls, enough that the threads meet rarely, little
// beside the panel.
std::size_t variantsPerBatch(std::size_t samples);

class ReadAhead {
 public:
  // Fills `variant` with the next one read; false at the end. May throw.
  using Reader = std::function<bool(Variant& variant)>;

  // Starts the thread, which calls `read` until it returns false or
  // throws. `samples` sizes the batches: about 1 MB of calls each. Throws
  // std::system_error when the thread cannot start.
  ReadAhead(Reader read, std::size_t samples);
  // Stops the thread (after the batch it is reading) and waits for it.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next variant, swapped into `variant` (whose old room goes back to
  // the thread); false at the end. Rethrows what `read` threw, once every
  // variant read before it was taken.
  bool next(Variant& variant);

 private:
  struct Batch {
    std::vector<Variant> variants;
    std::size_t count = 0;       // variants read into it
    bool full = false;           // handed to the caller, not yet given back
    bool last = false;           // the read ended in this batch
    std::exception_ptr error;    // what ended it, if not the end of the file
  };
  static constexpr std::size_t kBatches = 4;

  void run();

  Reader read_;
  std::array<Batch, kBatches> batches_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::size_t current_ = 0;  // the caller's batch
  bool holding_ = false;     // the caller has batches_[current_]
  std::size_t taken_ = 0;    // of it
  std::thread thread_;       // started by the constructor, joined by the destructor
};

}  // namespace tagsnp::panel
