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

// The empty block that ends every BGZF file (the blocked gzip that bgzip
// writes); a BGZF file that lacks it was cut short at a block boundary.
constexpr unsigned char kBgzfEndBlock[28] = {
    0x1f, 0x8b, 0x08, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x06, 0x00, 0x42, 0x43,
    0x02, 0x00, 0x1b, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Whether the first member carries BGZF's "BC" extra field.
bool isBgzf(std::span<const char> bytes) {
  constexpr unsigned char kExtraFlag = 0x04;
  return bytes.size() >= 18 && (static_cast<unsigned char>(bytes[3]) & kExtraFlag) != 0 &&
         bytes[12] == 'B' && bytes[13] == 'C';
}

bool endsWithBgzfEndBlock(std::span<const char> bytes) {
  return bytes.size() >= sizeof kBgzfEndBlock &&
         std::equal(std::begin(kBgzfEndBlock), std::end(kBgzfEndBlock),
                    bytes.end() - sizeof kBgzfEndBlock,
                    [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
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
  // Whole blocks are missing, not half a block, so inflating found no fault.
  if (isBgzf(bytes) && !endsWithBgzfEndBlock(bytes)) {
    throw Error(Diagnostic{path,
                           {},
                           "the BGZF end-of-file block is missing, so the file is probably "
                           "truncated; if it is whole, compress it again with bgzip"});
  }
  return output;
}

}  // namespace tagsnp
