#include "shared/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>

#include "shared/diagnostics.h"

namespace tagsnp {

namespace {

constexpr unsigned char kGzipMagic0 = 0x1f;
constexpr unsigned char kGzipMagic1 = 0x8b;
constexpr int kGzipOnlyWindowBits = 15 + 16;  // 32 KiB window, gzip wrapper only

bool startsWithMagic(std::span<const char> bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == kGzipMagic0 &&
         static_cast<unsigned char>(bytes[1]) == kGzipMagic1;
}

// Owns a zlib inflate stream for the length of one decompress() call.
class Inflater {
 public:
  explicit Inflater(const std::string& path) : path_(path) {
    if (inflateInit2(&stream_, kGzipOnlyWindowBits) != Z_OK)
      throw Error(Diagnostic{path_, {}, "cannot start gzip decompression"});
  }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Inflates one gzip member from the front of `input`, appending to
  // `output`; returns the number of input bytes the member used.
  std::size_t inflateMember(std::span<const char> input, std::vector<char>& output) {
    if (inflateReset(&stream_) != Z_OK)
      throw Error(Diagnostic{path_, {}, "cannot restart gzip decompression"});
    stream_.avail_in = 0;  // input left from the member before is fed again below
    std::array<unsigned char, 64 * 1024> chunk{};
    std::size_t consumed = 0;
    for (;;) {
      // avail_in is 32 bits wide: feed very large inputs in slices.
      if (stream_.avail_in == 0) {
        const std::size_t slice = std::min<std::size_t>(input.size() - consumed, UINT_MAX);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + consumed));
        stream_.avail_in = static_cast<uInt>(slice);
        consumed += slice;
      }
      stream_.next_out = chunk.data();
      stream_.avail_out = static_cast<uInt>(chunk.size());
      const int status = inflate(&stream_, Z_NO_FLUSH);
      output.insert(output.end(), chunk.data(), chunk.data() + (chunk.size() - stream_.avail_out));
      if (status == Z_STREAM_END) return consumed - stream_.avail_in;
      if (status == Z_BUF_ERROR && stream_.avail_in == 0 && consumed == input.size())
        throw Error(Diagnostic{path_, {}, "compressed data is truncated"});
      if (status != Z_OK && status != Z_BUF_ERROR) {
        const char* reason = stream_.msg != nullptr ? stream_.msg : "invalid data";
        throw Error(
            Diagnostic{path_, {}, std::string("compressed data is corrupt (") + reason + ")"});
      }
    }
  }

 private:
  const std::string& path_;
  z_stream stream_{};
};

}  // namespace

bool looksCompressed(std::span<const char> bytes) { return startsWithMagic(bytes); }

std::vector<char> decompress(std::span<const char> bytes, const std::string& path) {
  if (!startsWithMagic(bytes)) throw Error(Diagnostic{path, {}, "not gzip-compressed data"});
  Inflater inflater(path);
  std::vector<char> output;
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const auto rest = bytes.subspan(offset);
    if (!startsWithMagic(rest))
      throw Error(Diagnostic{path, {}, "unexpected data after the end of the compressed content"});
    offset += inflater.inflateMember(rest, output);
  }
  return output;
}

}  // namespace tagsnp
