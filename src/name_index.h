// The names file, one SNP name per line, as an index of where each line
// starts: 4 bytes a name (8 for a file of 4 GB or more), so that a file of
// millions of names costs little beyond its own bytes. A name is read from
// the file's text when asked for.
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

  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;
    Iterator() = default;
    Iterator(const NameIndex* names, std::size_t at) : names_(names), at_(at) {}
    std::string_view operator*() const { return (*names_)[at_]; }
    std::string_view operator[](difference_type n) const { return *(*this + n); }
    Iterator& operator++() { return ++at_, *this; }
    Iterator operator++(int) { return {names_, at_++}; }
    Iterator& operator--() { return --at_, *this; }
    Iterator operator--(int) { return {names_, at_--}; }
    Iterator& operator+=(difference_type n) { return at_ += static_cast<std::size_t>(n), *this; }
    Iterator& operator-=(difference_type n) { return at_ -= static_cast<std::size_t>(n), *this; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& x, const Iterator& y) {
      return static_cast<difference_type>(x.at_) - static_cast<difference_type>(y.at_);
    }
    friend bool operator==(const Iterator& x, const Iterator& y) { return x.at_ == y.at_; }
    friend auto operator<=>(const Iterator& x, const Iterator& y) { return x.at_ <=> y.at_; }

   private:
    const NameIndex* names_ = nullptr;
    std::size_t at_ = 0;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, count_}; }

  // Every name as a view, made on first use (for readers that take a list).
  operator const std::vector<std::string_view>&() const;

 private:
  friend NameIndex indexNames(const InputFile& file, std::size_t threads);

  std::string_view text_;
  std::size_t count_ = 0;
  // Line i spans [starts[i], starts[i + 1] - 1) of the text; one array is used.
  std::unique_ptr<std::uint32_t[]> narrowStarts_;
  std::unique_ptr<std::uint64_t[]> wideStarts_;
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
