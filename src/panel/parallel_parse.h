// Parsing the records of a VCF text or BCF stream on several threads.
// Parsing and decoding, not reading, is what costs: each worker in turn
// takes the next batch of raw records from the file (under a lock, so they
// keep their order), then parses its batch while others read and parse
// theirs. The caller takes the variants batch by batch in file order, so it
// gets the same variants in the same order as from one thread, and an
// error where reading met it.
#pragma once

#include <htslib/kstring.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "panel/hts_handles.h"
#include "panel/variant.h"

namespace tagsnp::panel {

// One record as read, not yet parsed: a line of VCF text, or a BCF record
// whose fields are not unpacked. Its room is kept from batch to batch.
struct RawRecord {
  kstring_t text{0, 0, nullptr};
  VcfRecord record;  // made by the first BCF read into it
  RawRecord() = default;
  RawRecord(const RawRecord&) = delete;
  RawRecord& operator=(const RawRecord&) = delete;
  ~RawRecord() { std::free(text.s); }
};

class ParallelParse {
 public:
  enum class Parsed { kKept, kSkipped, kUnreadable };
  enum class Next { kVariant, kEnd, kUnreadable };

  // Reads the next record into `raw` (called under the lock, in file
  // order): hts_getline's or bcf_read's status, -1 at the end and below it
  // an error.
  using ReadRecord = std::function<int(RawRecord& raw)>;
  // Parses `raw` on worker `worker` (each worker calls it with its own
  // number only) into `variant`. May throw.
  using ParseRecord = std::function<Parsed(std::size_t worker, RawRecord& raw, Variant& variant)>;

  // Starts `workers` threads, or as many as there is room for; `samples`
  // sizes the batches. Throws std::system_error when not one can start.
  ParallelParse(ReadRecord read, ParseRecord parse, std::size_t workers, std::size_t samples);
  // Stops the workers (each after the batch it holds) and waits for them.
  ~ParallelParse();
  ParallelParse(const ParallelParse&) = delete;
  ParallelParse& operator=(const ParallelParse&) = delete;

  // The next kept variant, swapped into `variant`. kUnreadable where a record
  // could not be read or parsed; rethrows what parsing threw, in its place.
  Next next(Variant& variant);

 private:
  struct Batch {
    std::uint64_t sequence = 0;
    std::vector<RawRecord> records;
    std::size_t recordCount = 0;
    std::vector<Variant> variants;
    std::size_t count = 0;     // variants kept
    bool last = false;         // the file ended in this batch
    bool unreadable = false;   // after the kept variants, a record that could not be read
    std::exception_ptr error;  // after the kept variants, what parsing threw
    enum class State { kFree, kFilling, kReady } state = State::kFree;
  };

  void work(std::size_t worker);
  void parseBatch(std::size_t worker, Batch& batch);

  ReadRecord read_;
  ParseRecord parse_;
  std::vector<Batch> batches_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool ended_ = false;              // no record is left to read
  std::uint64_t nextSequence_ = 0;  // of the next batch read
  std::uint64_t expected_ = 0;      // of the caller's batch
  Batch* held_ = nullptr;           // the caller's batch, once ready
  std::size_t taken_ = 0;           // of its variants
  std::vector<std::thread> threads_;
};

}  // namespace tagsnp::panel
