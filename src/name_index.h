// The names file, one SNP name per line, as an index of where every
// kNamesPerMark-th line starts: a quarter of a byte a name, so that a file
// of tens of millions of names costs next to nothing beyond its own bytes.
// A name is read from the file's text when asked for, found from the mark
// before it; an iterator walks from name to name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "shared/input_file.h"

namespace tagsnp {

class NameIndex {
 public:
  NameIndex() = default;
  // Names already split, held as they are (name i names column i).
  explicit NameIndex(std::vector<std::string_view> names);

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Name i without its newline (a CR before it stays).
  std::string_view operator[](std::size_t i) const;

  // How many names end in a CR, and the line of the first (1-based; 0 when none).
  std::size_t endingInCr() const { return endingInCr_; }
  std::size_t firstLineEndingInCr() const { return firstLineEndingInCr_; }

  // Walks the names in order from where it stands (one newline search a
  // step); a jump finds its name from the mark before it.
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;
    Iterator() = default;
    Iterator(const NameIndex* names, std::size_t at) : names_(names), at_(at) {}
    std::string_view operator*() const {
      if (start_ == kUnknown) return (*names_)[at_];
      return names_->lineFrom(start_);
    }
    std::string_view operator[](difference_type n) const { return *(*this + n); }
    Iterator& operator++() {
      if (start_ == kUnknown && names_ != nullptr && names_->marked())
        start_ = names_->startOf(at_);
      if (start_ != kUnknown) start_ = names_->nextStart(start_);
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    Iterator& operator--() { return forget(), --at_, *this; }
    Iterator operator--(int) {
      Iterator before = *this;
      --*this;
      return before;
    }
    Iterator& operator+=(difference_type n) {
      return forget(), at_ += static_cast<std::size_t>(n), *this;
    }
    Iterator& operator-=(difference_type n) {
      return forget(), at_ -= static_cast<std::size_t>(n), *this;
    }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& x, const Iterator& y) {
      return static_cast<difference_type>(x.at_) - static_cast<difference_type>(y.at_);
    }
    friend bool operator==(const Iterator& x, const Iterator& y) { return x.at_ == y.at_; }
    friend auto operator<=>(const Iterator& x, const Iterator& y) { return x.at_ <=> y.at_; }

   private:
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
    void forget() { start_ = kUnknown; }
    const NameIndex* names_ = nullptr;
    std::size_t at_ = 0;
    std::size_t start_ = kUnknown;  // where name at_ starts in the text, once walked to
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, count_}; }

  // Every name as a view, made on first use (for readers that take a list).
  operator const std::vector<std::string_view>&() const;

 private:
  friend NameIndex indexNames(const InputFile& file, std::size_t threads);

  // A mark every kNamesPerMark lines: where line i * kNamesPerMark starts.
  static constexpr std::size_t kNamesPerMark = 32;
  bool marked() const { return !marks_.empty(); }
  // Where name i starts; the name that starts at `start`; where the next starts.
  std::size_t startOf(std::size_t i) const;
  std::string_view lineFrom(std::size_t start) const;
  std::size_t nextStart(std::size_t start) const;

  std::string_view text_;
  std::size_t count_ = 0;
  std::vector<std::uint64_t> marks_;
  std::vector<std::string_view> views_;  // when built from names already split
  std::size_t endingInCr_ = 0;
  std::size_t firstLineEndingInCr_ = 0;
  struct EveryName {
    std::once_flag made;
    std::vector<std::string_view> views;
  };
  std::unique_ptr<EveryName> every_ = std::make_unique<EveryName>();
};

// Indexes the names file on up to `threads` threads: one name per line, a
// final line without a newline counts, an empty tail after it does not.
// Throws Error naming the line on a NUL byte. The pages of a mapped file
// are let go once indexed (releaseMappedPages).
NameIndex indexNames(const InputFile& file, std::size_t threads = 1);

}  // namespace tagsnp
