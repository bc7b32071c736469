#include "people_pass.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>

#include "consensus_slots.h"
#include "io.h"
#include "shared/kernels.h"
#include "shared/parallel.h"

namespace tagsnp {
namespace {

using pass_detail::Arena;
using pass_detail::Partial;
using pass_detail::TypeDirectory;
using pass_detail::TypeSlot;

constexpr std::size_t kNone = std::string_view::npos;
constexpr std::size_t kLongestHashedInPass = 1024;

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == kNone; }

std::string quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  for (char& ch : shown)
    if (static_cast<unsigned char>(ch) < 0x20) ch = '?';
  return "'" + shown + (text.size() > kShown ? "...'" : "'");
}

// The first byte of a haplotype outside printable ASCII, a final CR aside.
std::size_t firstUnprintable(std::string_view haplotype) {
  if (haplotype.ends_with('\r')) haplotype.remove_suffix(1);
  for (std::size_t i = 0; i < haplotype.size(); ++i) {
    const auto byte = static_cast<unsigned char>(haplotype[i]);
    if (byte < 0x20 || byte > 0x7e) return i;
  }
  return kNone;
}

// The end of a record line that starts at `start` when it has the usual
// shape: a label without tabs, one tab, and `length` characters up to the
// newline or the end of the text (whether they are printable is checked as
// they are folded). npos when the line needs a full look.
std::size_t usualLineEnd(std::string_view text, std::size_t start, std::size_t length,
                         std::size_t& tab) {
  constexpr std::size_t kLongestUsualLabel = 64;
  std::size_t limit = std::min(text.size(), start + kLongestUsualLabel);
  std::size_t i = start;
  while (i < limit && text[i] != '\t' && text[i] != '\n' && text[i] != '\0') ++i;
  // A label starting with a space or CR may belong to a blank line.
  if (i == start || i == limit || text[i] != '\t' || text[start] == ' ' || text[start] == '\r')
    return kNone;
  std::size_t end = i + 1 + length;
  if (end > text.size() || (end < text.size() && text[end] != '\n')) return kNone;
  tab = i;
  return end;
}

// A type as one part sees it.
struct LocalType {
  TypeSlot* slot = nullptr;
  Partial own;  // folded here while another thread held the shared row
  std::size_t members = 0;
  std::size_t cursor = 0;  // next row of the tables, while placing
};

// One record, as small as it can be until the tables are laid out.
struct PartRecord {
  std::size_t labelStart = 0;
  std::uint32_t labelSize = 0;
  std::uint32_t type = 0;  // local type
  std::size_t line = 0;    // local line
  std::uint64_t hash = 0;  // of the haplotype, when short
};

// The first of a kind of finding in a part, and how many there were.
struct Finding {
  std::size_t count = 0;
  std::size_t line = 0;
  std::string what;
};

// The shared facts every part checks against.
struct PassContext {
  PassContext(const InputFile& file, std::string_view text) : file(file), text(text) {}
  const InputFile& file;
  std::string_view text;
  bool fold = false;
  std::size_t privateRowsAllowed = 0;
  TypeDirectory directory;
  // Set by the first record.
  std::size_t length = 0;
  std::size_t firstLine = 0;
  std::string_view firstHaplotype;
  std::size_t lineBytes = 0;  // the first record's line, its newline included
};

class Part {
 public:
  Part(std::size_t begin, std::size_t end) : begin_(begin), end_(end) {}

  // Reads lines from begin_ up to end_, or only up to the first record
  // when `firstRecordOnly`; stops at the first error.
  void read(PassContext& pass, bool firstRecordOnly);
  std::size_t end() const { return end_; }
  std::size_t lines() const { return lines_; }
  const std::optional<Finding>& error() const { return error_; }
  const Finding& withoutNumber() const { return withoutNumber_; }
  const Finding& unprintable() const { return unprintable_; }
  std::size_t recordCount() const { return records_.size(); }
  std::vector<LocalType>& types() { return types_; }
  // Writes this part's records at their places in key order.
  void place(const PassContext& pass, std::size_t firstLine, PeopleTable& table, PeopleTable& copy);
  // Folds what this part kept to itself into the shared rows.
  void mergeOwnRows(const PassContext& pass);
  Arena& arena() { return arena_; }

 private:
  // `looked` when the line has had its full look (takeAnyLine); otherwise a
  // haplotype found holding a newline or NUL sets needsFullLook_ instead.
  bool take(PassContext& pass, std::size_t labelStart, std::size_t tab, std::size_t end,
            bool looked);
  bool takeAnyLine(PassContext& pass, std::size_t start, std::size_t end);
  bool fold(PassContext& pass, LocalType& type, const char* haplotype, std::size_t checked);
  void noteUnprintable(std::string_view haplotype);
  bool fail(std::string what) {
    error_ = Finding{1, lines_, std::move(what)};
    return false;
  }

  std::size_t begin_;
  std::size_t end_;
  std::size_t lines_ = 0;
  std::vector<PartRecord> records_;
  std::vector<LocalType> types_;
  std::unordered_map<std::int64_t, std::uint32_t> typeOf_;
  std::int64_t lastKey_ = 0;
  std::uint32_t lastType_ = std::numeric_limits<std::uint32_t>::max();
  std::size_t privateRows_ = 0;
  Arena arena_;
  bool needsFullLook_ = false;
  std::optional<Finding> error_;
  Finding withoutNumber_;
  Finding unprintable_;
};

void Part::read(PassContext& pass, bool firstRecordOnly) {
  const std::string_view text = pass.text;
  // The part's pages are faulted in here, on this thread, as it reads them.
  std::size_t start = begin_;
  // Room for as many records as lines like the first fit in the part, so
  // that the list never moves while it grows.
  if (pass.lineBytes > 0) records_.reserve((end_ - begin_) / pass.lineBytes + 1);
  while (start < end_) {
    ++lines_;
    std::size_t tab = 0;
    std::size_t end = pass.length > 0 ? usualLineEnd(text, start, pass.length, tab) : kNone;
    bool taken;
    if (end != kNone) {
      taken = take(pass, start, tab, end, false);
      if (needsFullLook_) {
        needsFullLook_ = false;
        end = kNone;
      }
    }
    if (end == kNone) {
      const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
      end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                  : text.size();
      taken = takeAnyLine(pass, start, end);
    }
    if (error_) return;
    start = end + 1;
    if (taken && firstRecordOnly) {
      end_ = std::min(start, text.size());
      return;
    }
  }
}

bool Part::takeAnyLine(PassContext& pass, std::size_t start, std::size_t end) {
  const std::string_view line = pass.text.substr(start, end - start);
  if (std::memchr(line.data(), '\0', line.size()) != nullptr)
    return fail("the line holds a NUL byte; expected text");
  if (isBlank(line)) return false;
  const std::size_t labelStart = line.find_first_not_of('\t');
  const std::size_t tab = line.find('\t', labelStart);
  if (tab == kNone)
    return fail("expected a type label, a tab and a haplotype, but the line has no tab");
  noteUnprintable(line.substr(tab + 1));
  return take(pass, start + labelStart, start + tab, end, true);
}

void Part::noteUnprintable(std::string_view haplotype) {
  const std::size_t at = firstUnprintable(haplotype);
  if (at == kNone || unprintable_.count++ > 0) return;
  constexpr char kHex[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(haplotype[at]);
  unprintable_.line = lines_;
  unprintable_.what = std::string("haplotype column ") + std::to_string(at + 1) + " holds byte 0x" +
                      kHex[byte >> 4] + kHex[byte & 0xf] + ", which is not printable ASCII";
}

bool Part::take(PassContext& pass, std::size_t labelStart, std::size_t tab, std::size_t end,
                bool looked) {
  const std::string_view label = pass.text.substr(labelStart, tab - labelStart);
  const std::string_view haplotype = pass.text.substr(tab + 1, end - tab - 1);
  if (haplotype.empty() || haplotype == "\r")
    return fail(
        "the haplotype after the tab is empty; expected one allele character per SNP column");
  if (haplotype.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return fail("the haplotype has more SNP columns than the 2,147,483,647 this tool can number");
  auto key = parseTypeKey(label);
  if (!key && !looked) {
    // The full look checks the line for a NUL byte before the label.
    needsFullLook_ = true;
    return false;
  }
  if (!key) return fail("type label " + quoted(label) + " is a number too large for 64 bits");
  if (!key->hasDigits && withoutNumber_.count++ == 0) {
    withoutNumber_.line = lines_;
    withoutNumber_.what = quoted(label);
  }
  if (pass.length == 0) {
    pass.length = haplotype.size();
    pass.firstLine = lines_;
    pass.firstHaplotype = haplotype;
    pass.lineBytes = end + 1 - labelStart;
  } else if (haplotype.size() != pass.length) {
    const std::string_view first = pass.firstHaplotype;
    std::string what = "haplotype has " + std::to_string(haplotype.size()) +
                       " characters, but the first record's (line " +
                       std::to_string(pass.firstLine) + ") has " + std::to_string(first.size());
    if ((first.back() == '\r') != (haplotype.back() == '\r'))
      what += "; the file mixes CR LF and LF line endings";
    return fail(what);
  }
  if (lastType_ == std::numeric_limits<std::uint32_t>::max() || key->value != lastKey_) {
    auto [at, added] = typeOf_.try_emplace(key->value, static_cast<std::uint32_t>(types_.size()));
    if (added) types_.push_back({pass.directory.find(key->value), {}, 0, 0});
    lastKey_ = key->value;
    lastType_ = at->second;
  }
  LocalType& type = types_[lastType_];
  // Whether the haplotype is printable (a final CR aside) is found as it is
  // folded, in the same pass over its bytes.
  const std::size_t plain = haplotype.back() == '\r' ? haplotype.size() - 1 : haplotype.size();
  const bool printable = pass.fold ? fold(pass, type, haplotype.data(), plain)
                                   : onlyPrintable(haplotype.data(), plain);
  if (!printable && !looked) {
    // A newline or NUL inside means the line is not what its shape said:
    // the full look reads it again and finds the error, which ends the run
    // (so what was folded no longer matters).
    const std::string_view bytes = haplotype.substr(0, plain);
    if (bytes.find('\n') != kNone || bytes.find('\0') != kNone) {
      needsFullLook_ = true;
      return false;
    }
    noteUnprintable(haplotype);
  }
  ++type.members;
  // Short haplotypes are hashed here, while in cache, for the member-level
  // comparison; long ones cost more to hash than to fetch again if needed.
  records_.push_back({labelStart, static_cast<std::uint32_t>(label.size()), lastType_, lines_,
                      pass.length <= kLongestHashedInPass ? hashHaplotype(haplotype) : 0});
  return true;
}

bool Part::fold(PassContext& pass, LocalType& type, const char* haplotype, std::size_t checked) {
  // A row of its own while the budget lasts: no lock, no line shared with
  // another core; the shared row, under its flag, after that.
  if (type.own.consensus() != nullptr || privateRows_ < pass.privateRowsAllowed) {
    if (type.own.consensus() == nullptr) ++privateRows_;
    return type.own.add(haplotype, pass.length, checked, arena_);
  }
  TypeSlot& slot = *type.slot;
  while (slot.busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  const bool printable = slot.partial.add(haplotype, pass.length, checked, arena_);
  slot.busy.clear(std::memory_order_release);
  return printable;
}

void Part::mergeOwnRows(const PassContext& pass) {
  for (LocalType& type : types_) {
    if (type.own.consensus() == nullptr) continue;
    TypeSlot& slot = *type.slot;
    while (slot.busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    slot.partial.addPartial(type.own, pass.length, arena_);
    slot.busy.clear(std::memory_order_release);
  }
}

void Part::place(const PassContext& pass, std::size_t firstLine, PeopleTable& table,
                 PeopleTable& copy) {
  for (const PartRecord& record : records_) {
    LocalType& type = types_[record.type];
    PersonRecord& row = table[type.cursor++];
    row.typeLabel = pass.text.substr(record.labelStart, record.labelSize);
    row.haplotype = pass.text.substr(record.labelStart + record.labelSize + 1, pass.length);
    row.typeKey = type.slot->key;
    row.memberCount = 0;
    row.line = firstLine + record.line;
    row.haplotypeHash = record.hash;
    copy[type.cursor - 1] = row;
  }
}

// Maps the pages of fresh memory at once, rather than one fault at a time.
void populateForWriting(char* begin, std::size_t size) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(begin) + size) & ~(page - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

// The part boundaries after `from`: line starts near equal shares of the rest.
std::vector<std::size_t> boundaries(std::string_view text, std::size_t from, std::size_t parts) {
  std::vector<std::size_t> cuts{from};
  for (std::size_t i = 1; i < parts; ++i) {
    std::size_t cut = from + (text.size() - from) * i / parts;
    cut = std::max(cut, cuts.back());
    if (cut > from && cut < text.size()) {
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

std::vector<Diagnostic> readPeople(const InputFile& file, PeopleTable& table, PeopleTable& copy,
                                   RunCounts& counts, std::size_t threads,
                                   FoldedConsensus* folded) {
  table.clear();
  copy.clear();
  PassContext pass{file, file.text()};
  pass.fold = folded != nullptr;
  threads = std::max<std::size_t>(threads, 1);
  // Small texts are not worth a thread each.
  constexpr std::size_t kBytesPerThread = 1 << 14;
  threads = std::min(threads, std::max<std::size_t>(1, pass.text.size() / kBytesPerThread));

  // The first record fixes the length every other line is checked against.
  std::deque<Part> parts;
  parts.emplace_back(0, pass.text.size());
  parts.front().read(pass, true);
  if (!parts.front().error()) {
    const std::vector<std::size_t> cuts = boundaries(pass.text, parts.front().end(), threads);
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) parts.emplace_back(cuts[i], cuts[i + 1]);
    if (pass.length > 0 && pass.fold) {
      // Private rows take at most a thirty-second of the file, all threads together.
      pass.privateRowsAllowed =
          threads < 2 ? 0 : std::max<std::size_t>(4, pass.text.size() / 32 / threads / pass.length);
    }
    forEachPart(threads, parts.size() - 1, [&](std::size_t i) {
      Part& part = parts[i + 1];
      part.read(pass, false);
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
  std::deque<TypeSlot>& slots = pass.directory.slots();
  for (Part& part : parts)
    for (LocalType& type : part.types()) type.slot->members += type.members;
  std::vector<TypeSlot*> byKey;
  for (TypeSlot& slot : slots) byKey.push_back(&slot);
  std::sort(byKey.begin(), byKey.end(),
            [](const TypeSlot* x, const TypeSlot* y) { return x->key < y->key; });
  std::vector<std::size_t> next(byKey.size() + 1, 0);
  for (std::size_t r = 0; r < byKey.size(); ++r) {
    byKey[r]->rank = r;
    next[r + 1] = next[r] + byKey[r]->members;
  }
  for (Part& part : parts)
    for (LocalType& type : part.types()) {
      type.cursor = next[type.slot->rank];
      next[type.slot->rank] += type.members;
    }
  std::size_t records = 0;
  for (const Part& part : parts) records += part.recordCount();
  // Fresh pages for the tables are faulted in on every thread first.
  table.reserve(records);
  copy.reserve(records);
  // Large pages where the kernel lets a program ask: a fault then maps 2 MB.
  for (PeopleTable* rows : {&table, &copy}) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(rows->data());
    const auto from = (begin + page - 1) & ~(page - 1);
    const auto to = (begin + records * sizeof(PersonRecord)) & ~(page - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  forEachPart(threads, 2 * threads, [&](std::size_t i) {
    PersonRecord* base = i < threads ? table.data() : copy.data();
    const Range range = partOf(records * sizeof(PersonRecord), threads, i % threads);
    populateForWriting(reinterpret_cast<char*>(base) + range.begin, range.end - range.begin);
  });
  forEachPart(threads, 2, [&](std::size_t i) { (i == 0 ? table : copy).resize(records); });
  forEachPart(threads, parts.size(),
              [&](std::size_t i) { parts[i].place(pass, firstLineOf[i], table, copy); });
  counts.peopleNum = records;

  if (folded != nullptr) {
    // The rows stay where they were folded; the folded consensus owns them.
    *folded = FoldedConsensus{};
    for (const TypeSlot* slot : byKey)
      if (slot->members >= 2) folded->rows.push_back(slot->partial.consensus());
    for (Part& part : parts) part.arena().moveBlocksTo(folded->blocks);
    folded->valid = true;
    folded->length = pass.length;
  }
  return warnings;
}

}  // namespace tagsnp
