// A small PNG reader for the tests: 8-bit RGB or RGBA, not interlaced, as
// a headless browser's screenshot is. Enough to tell a rendered page from
// a blank one.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace cli_test {

// Turns the bytes of a PNG into a flat list of colours. decodePng walks the chunks, using
// bigEndian for their numbers, and gathers the compressed data. It then inflates that data in one
// go and undoes the row filters from top to bottom, since a row can depend on the one above. A
// Picture is returned only once every row has been decoded.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
};

// The casts through unsigned char keep bytes from 0x80 up from sign-extending into the higher
// bits. The caller must ensure that at + 3 is in range.
inline std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Nothing when the bytes are not such a PNG.
inline std::optional<Picture> decodePng(const std::string& bytes) {
  if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
  Picture picture;
  int channels = 0;
  std::string packed;
  // Each chunk takes 12 bytes besides its data: length, type and a trailing checksum.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = bigEndian(bytes, at);
    const std::string type = bytes.substr(at + 4, 4);
    if (at + 12 + length > bytes.size()) return std::nullopt;
    if (type == "IHDR") {
      picture.width = bigEndian(bytes, at + 8);
      picture.height = bigEndian(bytes, at + 12);
      const int depth = static_cast<unsigned char>(bytes[at + 16]);
      const int colour = static_cast<unsigned char>(bytes[at + 17]);
      const int interlace = static_cast<unsigned char>(bytes[at + 20]);
      if (depth != 8 || interlace != 0 || (colour != 2 && colour != 6)) return std::nullopt;
      channels = colour == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // inflating.
      packed += bytes.substr(at + 8, length);
    }
    at += 12 + length;
  }
  if (channels == 0) return std::nullopt;
  const std::size_t stride = static_cast<std::size_t>(picture.width) * channels;
  // A filter byte precedes each row: an RGB picture 2 wide has a stride of 6 and 7 bytes per row.
  std::vector<unsigned char> raw((stride + 1) * picture.height);
  uLongf rawSize = raw.size();
  if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                 packed.size()) != Z_OK ||
      rawSize != raw.size())
    return std::nullopt;
  // The row above the first counts as zeros.
  std::vector<unsigned char> previous(stride, 0), row(stride);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    const unsigned char* line = raw.data() + y * (stride + 1);
    const int filter = line[0];
    for (std::size_t x = 0; x < stride; ++x) {
      // The left neighbour is a whole pixel back, not one byte.
      const int a = x >= static_cast<std::size_t>(channels) ? row[x - channels] : 0;
      const int b = previous[x];
      const int c = x >= static_cast<std::size_t>(channels) ? previous[x - channels] : 0;
      int predicted = 0;
      if (filter == 1) predicted = a;
      if (filter == 2) predicted = b;
      if (filter == 3) predicted = (a + b) / 2;
      if (filter == 4) {
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        // Ties prefer a, then b. With a = 10, b = 20, c = 12, p is 18 and the distances are 8, 2
        // and 6, so b is chosen.
        predicted = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
      }
      // The sum wraps modulo 256: 200 + 100 gives 44.
      row[x] = static_cast<unsigned char>(line[1 + x] + predicted);
    }
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const unsigned char* pixel = row.data() + static_cast<std::size_t>(x) * channels;
      // Alpha, if present, is dropped.
      picture.pixels.push_back(static_cast<std::uint32_t>(pixel[0]) << 16 |
                               static_cast<std::uint32_t>(pixel[1]) << 8 | pixel[2]);
    }
    previous.swap(row);
  }
  return picture;
}

}  // namespace cli_test
