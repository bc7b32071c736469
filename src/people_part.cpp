#include "people_part.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "io.h"
#include "shared/kernels.h"

namespace tagsnp::pass_detail {
namespace {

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

}  // namespace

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
                 PeopleTable* copy) {
  for (const PartRecord& record : records_) {
    LocalType& type = types_[record.type];
    PersonRecord& row = table[type.cursor++];
    row.typeLabel = pass.text.substr(record.labelStart, record.labelSize);
    row.haplotype = pass.text.substr(record.labelStart + record.labelSize + 1, pass.length);
    row.typeKey = type.slot->key;
    row.memberCount = 0;
    row.line = firstLine + record.line;
    row.haplotypeHash = record.hash;
    if (copy != nullptr) (*copy)[type.cursor - 1] = row;
  }
}

}  // namespace tagsnp::pass_detail
