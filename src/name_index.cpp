#include "name_index.h"

#include <algorithm>
#include <cstring>
#include <limits>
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

// Fills starts[1 ..] with the byte after each newline and counts the
// names ending in a CR, the pieces on any thread.
template <typename Start>
std::vector<CrEndings> fillStarts(const InputFile& file, std::string_view text, Start* starts,
                                  std::span<const std::size_t> linesBefore, std::size_t threads) {
  const std::size_t parts = linesBefore.size();
  std::vector<CrEndings> endings(parts);
  forEachPart(threads, parts, [&](std::size_t i) {
    const Range range = partOf(text.size(), parts, i);
    std::size_t line = linesBefore[i];
    CrEndings& mine = endings[i];
    forEachNewline(text.data() + range.begin, range.end - range.begin, [&](std::size_t k) {
      const std::size_t at = range.begin + k;
      starts[++line] = static_cast<Start>(at + 1);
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

std::string_view NameIndex::operator[](std::size_t i) const {
  if (narrowStarts_) {
    const std::size_t begin = narrowStarts_[i];
    return text_.substr(begin, narrowStarts_[i + 1] - 1 - begin);
  }
  if (wideStarts_) {
    const std::size_t begin = wideStarts_[i];
    return text_.substr(begin, wideStarts_[i + 1] - 1 - begin);
  }
  return views_[i];
}

NameIndex::operator const std::vector<std::string_view>&() const {
  if (!narrowStarts_ && !wideStarts_) return views_;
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

  // A final line without a newline ends where the text does.
  std::vector<CrEndings> endings;
  if (text.size() < std::numeric_limits<std::uint32_t>::max()) {
    index.narrowStarts_ = std::make_unique_for_overwrite<std::uint32_t[]>(index.count_ + 1);
    index.narrowStarts_[0] = 0;
    endings = fillStarts(file, text, index.narrowStarts_.get(), linesBefore, threads);
    if (unterminated)
      index.narrowStarts_[index.count_] = static_cast<std::uint32_t>(text.size() + 1);
  } else {
    index.wideStarts_ = std::make_unique_for_overwrite<std::uint64_t[]>(index.count_ + 1);
    index.wideStarts_[0] = 0;
    endings = fillStarts(file, text, index.wideStarts_.get(), linesBefore, threads);
    if (unterminated) index.wideStarts_[index.count_] = text.size() + 1;
  }
  if (unterminated && text.back() == '\r') endings.push_back({1, index.count_});
  for (const CrEndings& part : endings) {
    if (part.count > 0 && index.endingInCr_ == 0) index.firstLineEndingInCr_ = part.firstLine;
    index.endingInCr_ += part.count;
  }
  return index;
}

}  // namespace tagsnp
