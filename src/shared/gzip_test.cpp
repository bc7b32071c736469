/*
 * Exercises looksCompressed and decompress on gzip members built in memory with zlib and, where
 * bgzip is installed, on its real output. Whole inputs must come back byte for byte; cut, altered
 * or extended ones must throw an Error that names the path passed in.
 */
#include "shared/gzip.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shared/diagnostics.h"

namespace {

using tagsnp::decompress;
using tagsnp::Error;
using tagsnp::looksCompressed;

std::vector<char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// One gzip member holding `text`, as gzip(1) would write it.
std::vector<char> gzipMember(const std::string& text) {
  // Zeroed so that zlib uses its default allocators.
  z_stream stream{};
  // Adding 16 to the window bits asks for a gzip wrapper instead of a zlib one, without which
  // decompress would refuse the bytes at the magic number.
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY),
            Z_OK);
  // Room for the worst case, because the single Z_FINISH call below has to complete the stream.
  std::vector<char> out(deflateBound(&stream, text.size()) + 64);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string textOf(const std::vector<char>& bytes) { return {bytes.begin(), bytes.end()}; }

// Enough distinct lines to span several 64 KiB bgzip blocks.
std::string largePeopleText() {
  std::string text;
  for (int line = 0; line < 20000; ++line)
    text += std::to_string(line % 97) + "\tACGT" + std::to_string(line) + "TTGCA\n";
  return text;
}

TEST(LooksCompressed, RecognisesOnlyTheGzipMagic) {
  EXPECT_TRUE(looksCompressed(gzipMember("1\tACGT\n")));
  EXPECT_FALSE(looksCompressed(bytesOf("1\tACGT\n")));
  // One byte is too short to hold the magic number, and the next case has both bytes in the wrong
  // order.
  EXPECT_FALSE(looksCompressed(bytesOf("\x1f")));
  EXPECT_FALSE(looksCompressed(bytesOf("\x8b\x1f")));
  EXPECT_FALSE(looksCompressed({}));
}

TEST(Decompress, SingleMember) {
  const std::string text = "12\tACGT\n7\tACGA";
  EXPECT_EQ(textOf(decompress(gzipMember(text), "people.gz")), text);
}

TEST(Decompress, EmptyContent) { EXPECT_TRUE(decompress(gzipMember(""), "empty.gz").empty()); }

TEST(Decompress, ConcatenatedMembersComeOutWhole) {
  auto bytes = gzipMember("1\tACGT\n");
  const auto second = gzipMember("2\tTTTT\n");
  // These members carry no BGZF extra field, so decompress does not ask for the BGZF end block
  // here.
  const auto empty = gzipMember("");  // bgzip ends with an empty member
  bytes.insert(bytes.end(), second.begin(), second.end());
  bytes.insert(bytes.end(), empty.begin(), empty.end());
  EXPECT_EQ(textOf(decompress(bytes, "people.gz")), "1\tACGT\n2\tTTTT\n");
}

TEST(Decompress, OutputOfTheBgzipProgram) {
  const std::string bgzip = BGZIP_PROGRAM;
  // CMake's find_program leaves a value ending in NOTFOUND when it finds nothing.
  if (bgzip.empty() || bgzip.ends_with("NOTFOUND")) GTEST_SKIP() << "bgzip not installed";
  // A writable array, because mkdtemp fills in the X characters in place.
  char directory[] = "/tmp/compressed_test.XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string plain = std::string(directory) + "/people.txt";
  const std::string text = largePeopleText();
  // The temporary stream is closed at the end of this statement, so the text is on file before
  // bgzip reads it.
  std::ofstream(plain, std::ios::binary) << text;
  ASSERT_EQ(std::system((bgzip + " -f " + plain).c_str()), 0);
  std::ifstream in(plain + ".gz", std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  // The bytes are in memory by now, so the directory is removed before the checks below, where
  // ASSERT_TRUE may return early.
  std::system(("rm -rf " + std::string(directory)).c_str());

  ASSERT_TRUE(looksCompressed(bytes));
  EXPECT_EQ(textOf(decompress(bytes, "people.txt.gz")), text);
  // Cut after whole blocks: every member inflates, yet data is missing.
  const std::vector<char> withoutEnd(bytes.begin(), bytes.end() - 28);
  try {
    decompress(withoutEnd, "cut.gz");
    ADD_FAILURE() << "a BGZF file without its end block was read";
  } catch (const Error& error) {
    EXPECT_EQ(error.diagnostic.file, "cut.gz");
    // A cut inside a member throws the same Error type, so only the message shows that the end
    // block was missed.
    EXPECT_NE(error.diagnostic.message.find("end-of-file block is missing"), std::string::npos);
  }
}

TEST(Decompress, BadDataThrowsNamingThePath) {
  const auto whole = gzipMember(largePeopleText());
  // Ten bytes take the 8-byte trailer and the last two bytes of deflate data.
  const auto truncated = std::vector<char>(whole.begin(), whole.end() - 10);
  // A gzip header without optional fields is 10 bytes long, so the magic number is accepted and
  // inflate then runs out of input.
  const auto headerOnly = std::vector<char>(whole.begin(), whole.begin() + 10);
  auto badDeflate = whole;
  badDeflate[10] =
      static_cast<char>(0xff);  // first byte of the deflate data: an invalid block type
  auto badCrc = whole;
  // The trailer is four bytes of CRC and four of length, so the sixth byte from the end is the
  // third of the CRC. The data inflates fully before the mismatch shows.
  badCrc[badCrc.size() - 6] ^= 0x55;  // inside the CRC-32 of the trailer
  auto trailingGarbage = gzipMember("1\tACGT\n");
  // The first member inflates, then the loop in decompress finds one byte left that cannot start
  // another.
  trailingGarbage.push_back('x');

  const std::vector<std::pair<const char*, std::vector<char>>> cases{
      {"truncated", truncated},
      {"header only", headerOnly},
      {"corrupt deflate data", badDeflate},
      {"wrong checksum", badCrc},
      {"trailing garbage", trailingGarbage},
      {"not gzip at all", bytesOf("1\tACGT\n")},
  };
  for (const auto& [what, bytes] : cases) {
    // Names the case in a failure, since all cases share the same lines.
    SCOPED_TRACE(what);
    try {
      decompress(bytes, "in.gz");
      // Unlike FAIL, this does not return, so the remaining cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const Error& error) {
      EXPECT_EQ(error.diagnostic.file, "in.gz");
      EXPECT_STRNE(error.what(), "");
    }
  }
}

}  // namespace
