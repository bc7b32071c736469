// Loading a whole input file into memory: mapped when large, read when
// small or not a regular file, inflated when gzip-compressed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // Which file it was, so that no output replaces it (0 when not known).
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  std::string_view text() const {
    if (mapping) return {static_cast<const char*>(mapping->address), mapping->size};
    return {bytes.data(), bytes.size()};
  }
};

// What messages call standard input, read when the path is "-".
inline constexpr const char* kStandardInputName = "standard input";

// Loads a whole file ("-" is standard input, named kStandardInputName): a large regular file is
// mapped (page cache, no copy), anything else (a small file, a pipe, a FIFO with a writer) is read.
// Returns nothing and sets `reason` when it cannot be opened or read.
// A gzip or bgzip file is inflated (Error when its data is damaged).
// Should a mapped file shrink or fail while in use, the run ends with
// status 1 and a message naming it instead of a crash.
// With `dashIsStandardInput` false, "-" names a file called "-".
std::optional<InputFile> loadFile(const std::string& path, std::string& reason,
                                  bool dashIsStandardInput = true);

// Opens `path` ("-" is a file of that name) to read, without waiting on a
// FIFO that nothing writes to: returns a blocking descriptor, or -1 with
// `reason` set ("nothing is writing to this FIFO" when no writer opens it
// within half a second). A pipe whose writer has already finished, as
// `<(cmd)` gives when cmd prints nothing, is an empty input. Nothing is
// read: the caller reads every byte. loadFile opens files so.
int openInput(const std::string& path, std::string& reason);

// Whether `path` names the same file as `file` (by device and inode, so also
// through links); false for a path that does not exist.
bool isSameFile(const InputFile& file, const std::string& path);

// Throws Error "[WHAT ]OUTPUT is the input INPUT; refusing to replace it"
// when `output` names the same existing regular file as one of the loaded
// `inputs` or of `inputPaths` (by device and inode, so also through links):
// a run must not replace what it reads. Every tool checks its outputs here.
void refuseToReplaceInput(const std::string& output, const std::vector<const InputFile*>& inputs,
                          const std::vector<std::string>& inputPaths = {},
                          std::string_view what = {});

// The same for each of `outputs` against the files named `inputs`.
void refuseToReplaceInputs(const std::vector<std::string>& outputs,
                           const std::vector<std::string>& inputs);

// Lets the kernel drop this process's mapping of the pages lying wholly in
// [begin, end) of a mapped file's text, so that a text read once and seldom
// again does not stay counted in the process's memory: the pages stay in
// the page cache and are mapped again when read. Nothing for a text that
// was read rather than mapped.
void releaseMappedPages(const InputFile& file, std::size_t begin, std::size_t end);

// Replaces a gzip or bgzip file's text by its inflated content.
void inflateIfCompressed(InputFile& file);

}  // namespace tagsnp
