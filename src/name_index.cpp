#include "name_index.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "people_pass.h"
#include "shared/line_scan.h"
#include "shared/parallel.h"

namespace tagsnp {
namespace {

// Pieces of the names file scanned on one thread at a time.
constexpr std::size_t kBytesPerPart = std::size_t{1} << 22;

// The names that end in a CR, as one piece of the file finds them.
struct CrEndings {
  std::size_t count = 0;
  std::size_t firstLine = 0;
  void add(std::size_t line) {
    if (count++ == 0) firstLine = line;
  }
};

// Throws the error of the first NUL byte, naming its line.
void rejectFirstNul(const InputFile& file, std::string_view text) {
  const void* nul = std::memchr(text.data(), '\0', text.size());
  if (nul == nullptr) return;
  const auto at = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
  rejectNul(file.path, countNewlines(text.data(), at).newlines + 1, text.substr(at, 1));
}

// Marks where every line whose number is a multiple of `every` starts (the
// byte after the newline before it) and counts the names ending in a CR,
// the pieces on any thread.
std::vector<CrEndings> fillMarks(const InputFile& file, std::string_view text, std::uint64_t* marks,
                                 std::size_t every, std::span<const std::size_t> linesBefore,
                                 std::size_t threads) {
  const std::size_t parts = linesBefore.size();
  std::vector<CrEndings> endings(parts);
  forEachPart(threads, parts, [&](std::size_t i) {
    const Range range = partOf(text.size(), parts, i);
    std::size_t line = linesBefore[i];
    CrEndings& mine = endings[i];
    forEachNewline(text.data() + range.begin, range.end - range.begin, [&](std::size_t k) {
      const std::size_t at = range.begin + k;
      if (++line % every == 0) marks[line / every] = at + 1;
      if (at > 0 && text[at - 1] == '\r') mine.add(line);
    });
    // Indexed once; the names chosen for the report are read again.
    releaseMappedPages(file, range.begin, range.end);
  });
  return endings;
}

}  // namespace

NameIndex::NameIndex(std::vector<std::string_view> names) : count_(names.size()) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i].ends_with('\r') && endingInCr_++ == 0) firstLineEndingInCr_ = i + 1;
  views_ = std::move(names);
}

std::size_t NameIndex::startOf(std::size_t i) const {
  std::size_t start = marks_[i / kNamesPerMark];
  for (std::size_t k = i % kNamesPerMark; k > 0; --k) start = nextStart(start);
  return start;
}

std::string_view NameIndex::lineFrom(std::size_t start) const {
  const void* newline = std::memchr(text_.data() + start, '\n', text_.size() - start);
  const std::size_t end =
      newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - text_.data())
              : text_.size();
  return text_.substr(start, end - start);
}

std::size_t NameIndex::nextStart(std::size_t start) const {
  return start + lineFrom(start).size() + 1;
}

std::string_view NameIndex::operator[](std::size_t i) const {
  if (marked()) return lineFrom(startOf(i));
  return views_[i];
}

NameIndex::operator const std::vector<std::string_view>&() const {
  if (!marked()) return views_;
  std::call_once(every_->made, [&] { every_->views.assign(begin(), end()); });
  return every_->views;
}

NameIndex indexNames(const InputFile& file, std::size_t threads) {
  NameIndex index;
  const std::string_view text = file.text();
  index.text_ = text;
  if (text.empty()) return index;
  threads = std::max<std::size_t>(threads, 1);
  const std::size_t parts = std::clamp<std::size_t>(text.size() / kBytesPerPart, 1, 4 * threads);

  // First the count, so that the index is allocated once at its size.
  std::vector<LineCount> counts(parts);
  forEachPart(threads, parts, [&](std::size_t i) {
    const Range range = partOf(text.size(), parts, i);
    counts[i] = countNewlines(text.data() + range.begin, range.end - range.begin);
  });
  std::vector<std::size_t> linesBefore(parts, 0);
  std::size_t newlines = 0;
  for (std::size_t i = 0; i < parts; ++i) {
    if (counts[i].hasNul) rejectFirstNul(file, text);
    linesBefore[i] = newlines;
    newlines += counts[i].newlines;
  }
  const bool unterminated = text.back() != '\n';
  index.count_ = newlines + (unterminated ? 1 : 0);

  // Line 0 starts the text; a final line without a newline ends where the text does.
  index.marks_.assign(index.count_ / NameIndex::kNamesPerMark + 1, 0);
  std::vector<CrEndings> endings =
      fillMarks(file, text, index.marks_.data(), NameIndex::kNamesPerMark, linesBefore, threads);
  if (unterminated && text.back() == '\r') endings.push_back({1, index.count_});
  for (const CrEndings& part : endings) {
    if (part.count > 0 && index.endingInCr_ == 0) index.firstLineEndingInCr_ = part.firstLine;
    index.endingInCr_ += part.count;
  }
  return index;
}

}  // namespace tagsnp
