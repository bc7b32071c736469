/*
 * Reads the people file in parts and lays its records out by type. The first record is read alone,
 * since it sets the length in the PassContext that the later parts check against on their threads.
 * A sequential stretch then picks the first error, merges the findings and turns member counts
 * into row numbers. Only after that do the parts place their records, each into rows of its own.
 * Parts stay in file order throughout, and line numbers and stable order both rest on that.
 */
#include "people_pass.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "consensus_slots.h"
#include "io.h"
#include "people_part.h"
#include "shared/fresh_memory.h"
#include "shared/parallel.h"

namespace tagsnp {
namespace {

using pass_detail::Finding;
using pass_detail::LocalType;
using pass_detail::Part;
using pass_detail::PassContext;
using pass_detail::TypeSlot;

// The part boundaries after `from`: line starts near equal shares of the rest.
std::vector<std::size_t> boundaries(std::string_view text, std::size_t from, std::size_t parts) {
  // With 100 bytes, `from` at 10 and three parts, the raw cuts are 40 and 70, and each then moves
  // on to a line start. The result holds parts + 1 cuts.
  std::vector<std::size_t> cuts{from};
  for (std::size_t i = 1; i < parts; ++i) {
    std::size_t cut = from + (text.size() - from) * i / parts;
    // A long line can carry the previous cut past this share. Taking the larger keeps the cuts
    // ascending and leaves an empty part between them.
    cut = std::max(cut, cuts.back());
    if (cut > from && cut < text.size()) {
      // The search begins one byte before the cut, so a cut already on a line start stays: a
      // newline at 39 gives 40 again.
      const void* found = std::memchr(text.data() + cut - 1, '\n', text.size() - cut + 1);
      cut = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1
                  : text.size();
    }
    cuts.push_back(std::min(cut, text.size()));
  }
  cuts.push_back(text.size());
  return cuts;
}

}  // namespace

void rejectNul(const std::string& path, std::size_t lineNumber, std::string_view line) {
  if (std::memchr(line.data(), '\0', line.size()) != nullptr)
    throw Error(atLine(path, lineNumber, "the line holds a NUL byte; expected text"));
}

std::vector<Diagnostic> readPeople(const InputFile& file, PeopleTable& table, PeopleTable* copy,
                                   RunCounts& counts, std::size_t threads,
                                   FoldedConsensus* folded) {
  table.clear();
  if (copy != nullptr) copy->clear();
  PassContext pass{file, file.text()};
  pass.fold = folded != nullptr;
  threads = std::max<std::size_t>(threads, 1);
  // Small texts are not worth a thread each.
  constexpr std::size_t kBytesPerThread = 1 << 14;
  // A text of 40,000 bytes gets at most two threads, and one below 32,768 bytes gets one.
  threads = std::min(threads, std::max<std::size_t>(1, pass.text.size() / kBytesPerThread));

  // The first record fixes the length every other line is checked against.
  std::deque<Part> parts;
  parts.emplace_back(0, pass.text.size());
  parts.front().read(pass, true);
  if (!parts.front().error()) {
    const std::vector<std::size_t> cuts = boundaries(pass.text, parts.front().end(), threads);
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) parts.emplace_back(cuts[i], cuts[i + 1]);
    // For 32 MiB, four threads and a length of 1,000, each part may keep 262 rows. The floor of 4
    // holds where the division gives less, and a single thread gets none.
    if (pass.length > 0 && pass.fold) {
      // Private rows take at most a thirty-second of the file, all threads together.
      pass.privateRowsAllowed =
          threads < 2 ? 0 : std::max<std::size_t>(4, pass.text.size() / 32 / threads / pass.length);
    }
    forEachPart(threads, parts.size() - 1, [&](std::size_t i) {
      Part& part = parts[i + 1];
      part.read(pass, false);
      // A part with an error skips the merge, because the loop below throws before the folded rows
      // are used.
      if (!part.error()) part.mergeOwnRows(pass);
    });
  }

  // The first error in file order ends the run.
  std::size_t linesBefore = 0;
  std::vector<std::size_t> firstLineOf;
  for (const Part& part : parts) {
    if (part.error())
      throw Error(atLine(file.path, linesBefore + part.error()->line, part.error()->what));
    firstLineOf.push_back(linesBefore);
    linesBefore += part.lines();
  }

  std::vector<Diagnostic> warnings;
  Finding withoutNumber;
  Finding unprintable;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    for (auto [mine, total] : {std::pair{&parts[i].withoutNumber(), &withoutNumber},
                               std::pair{&parts[i].unprintable(), &unprintable}}) {
      if (mine->count > 0 && total->count == 0) {
        total->line = firstLineOf[i] + mine->line;
        total->what = mine->what;
      }
      total->count += mine->count;
    }
  }
  if (withoutNumber.count > 0) {
    const std::size_t n = withoutNumber.count;
    warnings.push_back(atLine(
        file.path, withoutNumber.line,
        "type label " + withoutNumber.what + " has no leading number and is read as type 0 (" +
            std::to_string(n) + (n == 1 ? " label was" : " labels were") + " read this way)"));
  }
  if (unprintable.count > 0) {
    const std::size_t n = unprintable.count;
    warnings.push_back(atLine(file.path, unprintable.line,
                              unprintable.what + "; it is read as an allele like any other (" +
                                  std::to_string(n) + (n == 1 ? " line holds" : " lines hold") +
                                  " such bytes)"));
  }

  // Types in key order, then each part's records at their places.
  for (Part& part : parts)
    for (LocalType& type : part.types()) type.slot->members += type.members;
  std::vector<TypeSlot*> byKey = pass.directory.slots();
  std::sort(byKey.begin(), byKey.end(),
            [](const TypeSlot* x, const TypeSlot* y) { return x->key < y->key; });
  std::vector<std::size_t> next(byKey.size() + 1, 0);
  // Running sums give each type its first row: member counts 3, 2 and 4 start at rows 0, 3 and 5.
  for (std::size_t r = 0; r < byKey.size(); ++r) {
    byKey[r]->rank = r;
    next[r + 1] = next[r] + byKey[r]->members;
  }
  for (Part& part : parts)
    for (LocalType& type : part.types()) {
      // Parts claim their stretches in file order. If a type starts at row 3 and two parts hold
      // one member each, their cursors are 3 and 4, so threads can place without sharing a row.
      type.cursor = next[type.slot->rank];
      next[type.slot->rank] += type.members;
    }
  std::size_t records = 0;
  for (const Part& part : parts) records += part.recordCount();
  // Fresh pages for the tables are mapped on every thread first.
  resizeOnThreads(table, records, threads);
  if (copy != nullptr) resizeOnThreads(*copy, records, threads);
  forEachPart(threads, parts.size(),
              [&](std::size_t i) { parts[i].place(pass, firstLineOf[i], table, copy); });
  counts.peopleNum = records;

  if (folded != nullptr) {
    // The rows stay where they were folded; the folded consensus owns them.
    *folded = FoldedConsensus{};
    for (const TypeSlot* slot : byKey)
      if (slot->members >= 2) folded->rows.push_back(slot->partial.consensus());
    // The parts and their arenas end with this call, so the blocks must move out for the row
    // pointers to stay valid.
    for (Part& part : parts) part.arena().moveBlocksTo(folded->blocks);
    folded->valid = true;
    folded->length = pass.length;
  }
  return warnings;
}

}  // namespace tagsnp
