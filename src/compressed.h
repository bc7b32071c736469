// Transparent gzip input: lets the readers accept gzip- or bgzip-compressed
// people and names files by inflating a file's bytes after loading them.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tagsnp {

// Corrupt or truncated compressed data. what() holds the problem only; the
// file it was found in is kept apart so the caller can format its message.
struct DecompressError : std::runtime_error {
  DecompressError(std::string path, const std::string& message)
      : std::runtime_error(message), path(std::move(path)) {}
  std::string path;
};

// True when the bytes start with the gzip magic number 1f 8b (bgzip output
// is gzip too).
bool looksCompressed(std::span<const char> bytes);

// The whole uncompressed content. Concatenated gzip members, as bgzip writes
// them, are inflated one after the other. Throws DecompressError naming
// `path` when the data is corrupt, truncated or followed by anything that is
// not another gzip member.
std::vector<char> decompress(std::span<const char> bytes, const std::string& path);

}  // namespace tagsnp
