// Reading the two input files and writing the report.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"

namespace tagsnp {

// A read-only memory mapping of a whole regular file.
struct FileMapping {
  FileMapping(const void* address, std::size_t size) : address(address), size(size) {}
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  ~FileMapping();
  const void* address;
  std::size_t size;
};

// A whole input file in memory; records and names view its text.
struct InputFile {
  std::string path;
  std::vector<char> bytes;                     // the text, when read
  std::shared_ptr<const FileMapping> mapping;  // the text, when mapped

  std::string_view text() const {
    if (mapping) return {static_cast<const char*>(mapping->address), mapping->size};
    return {bytes.data(), bytes.size()};
  }
};

// Loads a whole file: a large regular file is mapped (page cache, no copy),
// anything else (a small file, a pipe, a FIFO with a writer) is read.
// Returns nothing and sets `reason` when it cannot be opened or read.
// A gzip or bgzip file is inflated (InputError when its data is damaged).
// Should a mapped file shrink or fail while in use, the run ends with
// status 1 and a message naming it instead of a crash.
std::optional<InputFile> loadFile(const std::string& path, std::string& reason);

// Replaces a gzip or bgzip file's text by its inflated content.
void inflateIfCompressed(InputFile& file);

// The number a type label stands for, as C's decimal conversion reads it:
// leading white space, an optional sign, then digits; 0 when no digit
// follows. Returns nothing when the number does not fit 64 bits.
struct TypeKey {
  std::int64_t value = 0;
  bool hasDigits = false;
};
std::optional<TypeKey> parseTypeKey(std::string_view label);

// Parses the people file into `table` and `copy` (the same rows) and sets
// counts.peopleNum. Blank lines are skipped. Throws InputError on a
// malformed line; returns warnings about lines it read nonetheless.
std::vector<Diagnostic> readFile(const InputFile& file, PeopleTable& table, PeopleTable& copy,
                                 RunCounts& counts);

// Splits the names file into one name per line; name i names column i.
// Throws InputError on a NUL byte.
std::vector<std::string_view> readFile1(const InputFile& file);

// The report text: header, separator block, one name per chosen column.
std::string writeFile(std::span<const std::string_view> names, int tagNum,
                      std::span<const SnpCover> snpTable);

// Replaces `path` with `text`: written to a temporary file beside it and
// renamed over it once complete, so an existing file is never left half
// written; a symbolic link keeps leading to it. /dev/stdout, /dev/fd/N and
// the like, and a path that is not a regular file (a terminal, a pipe), are
// written directly and never renamed over. Throws RunError on failure.
void replaceFile(const std::string& path, std::string_view text);

}  // namespace tagsnp
