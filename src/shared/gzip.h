// Transparent gzip input: lets the readers accept gzip- or bgzip-compressed
// people and names files by inflating a file's bytes after loading them.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace tagsnp {

// True when the bytes start with the gzip magic number 1f 8b (bgzip output
// is gzip too).
bool looksCompressed(std::span<const char> bytes);

// The whole uncompressed content. Concatenated gzip members, as bgzip writes
// them, are inflated one after the other. Throws Error naming `path`
// when the data is corrupt, truncated or followed by anything that is
// not another gzip member.
std::vector<char> decompress(std::span<const char> bytes, const std::string& path);

}  // namespace tagsnp
