// tagsnp-genpanel: writes a deterministic synthetic panel for benchmarking.
//
//   tagsnp-genpanel --haplotypes N --snps L --types T --mutation M --seed S
//                   [--shape random|masked-pair|singletons|one-type|all-masked]
//                   OUT_PREFIX
//
// Writes OUT_PREFIX.people.txt (label TAB haplotype per line) and
// OUT_PREFIX.names.txt (one SNP name per line).
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Turns the command line into one panel, drawing every random number from a single generator
// seeded once. The type of each line is settled first, then the founders if the shape uses them,
// then the haplotypes line by line, so adding, removing or reordering a draw changes the panel a
// given seed yields. Names need no random numbers and are written last. Bad arguments end the
// process with status 2 and failed output with status 1, both from inside the helpers, so callers
// get no error value to check.
constexpr const char* kProgram = "tagsnp-genpanel";
constexpr char kAlleles[4] = {'A', 'C', 'G', 'T'};

enum class Shape { kRandom, kMaskedPair, kSingletons, kOneType, kAllMasked };

// The -1 counts mean "not given" and are refused after parsing; the other numbers have usable
// defaults. Zero haplotypes is a valid request.
struct Options {
  long long haplotypes = -1;
  long long snps = -1;
  long long types = 1;
  double mutation = 0.0;
  std::uint64_t seed = 1;
  Shape shape = Shape::kRandom;
  std::string prefix;
};

// xoshiro256**, seeded through splitmix64.
class Random {
 public:
  explicit Random(std::uint64_t seed) {
    // The splitmix64 steps spread one seed over four words. They also keep a seed of 0 from giving
    // an all-zero state, which xoshiro could not leave.
    for (std::uint64_t& word : state_) {
      std::uint64_t z = (seed += 0x9e3779b97f4a7c15ULL);
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      word = z ^ (z >> 31);
    }
  }
  std::uint64_t next() {
    // The result comes from the state as it was before the update below.
    const std::uint64_t result = rotate(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotate(state_[3], 45);
    return result;
  }
  // The bound must not be zero. The remainder favours small values slightly, which is negligible
  // for bounds far below 2^64.
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }
  // Keeps the top 53 bits, as many as a double holds exactly, and scales them into [0, 1). Since 1
  // cannot come out, mutate() can take log1p(-unit()) without reaching minus infinity.
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

 private:
  // k must lie in 1..63, because a shift by 64 is undefined.
  static std::uint64_t rotate(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t state_[4];
};

[[noreturn]] void usageError(const std::string& message) {
  std::fprintf(stderr, "%s: error: %s\n", kProgram, message.c_str());
  std::fprintf(stderr,
               "usage: %s --haplotypes N --snps L --types T --mutation M --seed S "
               "[--shape random|masked-pair|singletons|one-type|all-masked] OUT_PREFIX\n",
               kProgram);
  std::exit(2);
}

long long parseCount(std::string_view option, const char* text, long long minimum) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  // end == text catches text without digits, and *end catches a tail as in "10x".
  if (errno != 0 || end == text || *end != '\0' || value < minimum)
    usageError(std::string(option) + " needs an integer of at least " + std::to_string(minimum));
  return value;
}

std::optional<Shape> parseShape(std::string_view text) {
  if (text == "random") return Shape::kRandom;
  if (text == "masked-pair") return Shape::kMaskedPair;
  if (text == "singletons") return Shape::kSingletons;
  if (text == "one-type") return Shape::kOneType;
  if (text == "all-masked") return Shape::kAllMasked;
  return std::nullopt;
}

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Anything not starting with two dashes is the prefix, even "-x".
    if (arg.size() < 2 || arg.substr(0, 2) != "--") {
      if (!options.prefix.empty()) usageError("more than one OUT_PREFIX");
      options.prefix = arg;
      continue;
    }
    if (i + 1 >= argc) usageError(std::string(arg) + " needs a value");
    // The next argument is taken as the value whatever it looks like, and a repeated option
    // overwrites the earlier one.
    const char* value = argv[++i];
    if (arg == "--haplotypes") {
      options.haplotypes = parseCount(arg, value, 0);
    } else if (arg == "--snps") {
      options.snps = parseCount(arg, value, 1);
    } else if (arg == "--types") {
      options.types = parseCount(arg, value, 1);
    } else if (arg == "--seed") {
      options.seed = static_cast<std::uint64_t>(parseCount(arg, value, 0));
    } else if (arg == "--mutation") {
      char* end = nullptr;
      options.mutation = std::strtod(value, &end);
      // The range test is written as a negation so that "nan", which strtod accepts, is refused
      // too.
      if (end == value || *end != '\0' || !(options.mutation >= 0.0 && options.mutation <= 1.0))
        usageError("--mutation needs a probability between 0 and 1");
    } else if (arg == "--shape") {
      const std::optional<Shape> shape = parseShape(value);
      if (!shape) usageError(std::string("unknown shape '") + value + "'");
      options.shape = *shape;
    } else {
      usageError("unknown option " + std::string(arg));
    }
  }
  if (options.haplotypes < 0) usageError("--haplotypes is required");
  if (options.snps < 0) usageError("--snps is required");
  if (options.prefix.empty()) usageError("OUT_PREFIX is required");
  return options;
}

// Buffered writer over a C stream; reports the path on failure.
class Output {
 public:
  explicit Output(std::string path)
      : path_(std::move(path)), file_(std::fopen(path_.c_str(), "wb")) {
    if (!file_) fail();
    // The slack lets a short append cross the flush threshold without reallocating; a longer one
    // still grows the buffer.
    buffer_.reserve(kFlushSize + 4096);
  }
  // Closes the file without flushing buffer_, so a writer must call close() to get its last text
  // out.
  ~Output() {
    if (file_) std::fclose(file_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void append(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushSize) flush();
  }
  void close() {
    flush();
    // fclose can report a write error that fwrite did not, as the C library buffers as well.
    // Clearing file_ on both paths keeps the destructor from closing it twice.
    if (std::fclose(file_) != 0) {
      file_ = nullptr;
      fail();
    }
    file_ = nullptr;
  }

 private:
  static constexpr std::size_t kFlushSize = 1 << 22;
  void flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
      fail();
    buffer_.clear();
  }
  // Reads errno, so it must run before another library call can change it.
  [[noreturn]] void fail() {
    std::fprintf(stderr, "%s: error: %s: %s\n", kProgram, path_.c_str(), std::strerror(errno));
    std::exit(1);
  }
  // Must stay declared before file_, whose initializer opens path_.
  std::string path_;
  std::FILE* file_;
  std::string buffer_;
};

// One 64-bit draw serves 32 columns at two bits each, so 100 columns take 4 draws.
void fillRandom(Random& random, std::string& haplotype) {
  std::uint64_t bits = 0;
  for (std::size_t c = 0; c < haplotype.size(); ++c) {
    if (c % 32 == 0) bits = random.next();
    haplotype[c] = kAlleles[bits & 3];
    bits >>= 2;
  }
}

// Inverse of kAlleles, so both must keep the same order; T falls to the default.
int alleleIndex(char allele) {
  switch (allele) {
    case 'A':
      return 0;
    case 'C':
      return 1;
    case 'G':
      return 2;
    default:
      return 3;
  }
}

// Steps 1 to 3 places round kAlleles, so the result differs from the input. For G (2) and a draw
// of 1, (2 + 1 + 1) % 4 = 0 gives A.
char otherAllele(Random& random, char allele) {
  return kAlleles[(alleleIndex(allele) + 1 + random.below(3)) % 4];
}

// Changes each allele with probability rate, jumping between mutated sites
// by geometric gaps so that low rates cost next to nothing.
void mutate(Random& random, std::string& haplotype, double rate) {
  // A zero rate would make logKeep zero and the division below meaningless.
  if (rate <= 0.0) return;
  const std::size_t length = haplotype.size();
  if (rate >= 1.0) {
    for (char& allele : haplotype) allele = otherAllele(random, allele);
    return;
  }
  const double logKeep = std::log1p(-rate);
  std::size_t position = 0;
  while (true) {
    // The number of alleles to leave alone before the next change. At rate 0.1 a draw of 0.5 gives
    // -0.693 / -0.105 = 6.58, so six are skipped and the seventh changes.
    const double gap = std::floor(std::log1p(-random.unit()) / logKeep);
    // Compared as a double before the cast, because a tiny rate can give a gap too large for
    // size_t.
    if (gap >= static_cast<double>(length - position)) return;
    position += static_cast<std::size_t>(gap);
    haplotype[position] = otherAllele(random, haplotype[position]);
    if (++position >= length) return;
  }
}

// Type 0 becomes "0101". Four digits are the minimum width, so type 9899 becomes "10000".
std::string typeLabel(long long type) {
  char text[32];
  std::snprintf(text, sizeof text, "%04lld", type + 101);
  return text;
}

// Type of each haplotype in file order. When there are enough haplotypes,
// every type gets at least two members.
std::vector<long long> assignTypes(Random& random, long long haplotypes, long long types) {
  std::vector<long long> assignment(static_cast<std::size_t>(haplotypes));
  for (long long i = 0; i < haplotypes; ++i) {
    // With 7 haplotypes and 3 types the first six slots get 0,1,2,0,1,2 and the last is drawn.
    // With 5 haplotypes all are drawn, and a type may stay empty.
    assignment[i] = haplotypes >= 2 * types && i < 2 * types
                        ? i % types
                        : static_cast<long long>(random.below(static_cast<std::uint64_t>(types)));
  }
  // Fisher-Yates shuffle: slot i swaps with one of 0..i, so the guaranteed members do not stay at
  // the front.
  for (long long i = haplotypes - 1; i > 0; --i)
    std::swap(assignment[i], assignment[random.below(static_cast<std::uint64_t>(i) + 1)]);
  return assignment;
}

// Also sets types to the number of types the shape has, which follows --types only for random and
// all-masked.
std::vector<long long> shapeAssignment(Random& random, const Options& options, long long& types) {
  const long long n = options.haplotypes;
  switch (options.shape) {
    case Shape::kSingletons: {
      types = n;
      std::vector<long long> assignment(static_cast<std::size_t>(n));
      for (long long i = 0; i < n; ++i) assignment[i] = i;
      for (long long i = n - 1; i > 0; --i)
        std::swap(assignment[i], assignment[random.below(static_cast<std::uint64_t>(i) + 1)]);
      return assignment;
    }
    case Shape::kOneType:
      types = 1;
      return std::vector<long long>(static_cast<std::size_t>(n), 0);
    case Shape::kMaskedPair: {
      types = 2;
      std::vector<long long> assignment(static_cast<std::size_t>(n));
      // An odd count puts the extra haplotype in type 1: 5 gives 2 and 3.
      for (long long i = 0; i < n; ++i) assignment[i] = i < n / 2 ? 0 : 1;
      for (long long i = n - 1; i > 0; --i)
        std::swap(assignment[i], assignment[random.below(static_cast<std::uint64_t>(i) + 1)]);
      return assignment;
    }
    case Shape::kRandom:
    case Shape::kAllMasked:
      types = options.types;
      return assignTypes(random, n, types);
  }
  return {};
}

void writePeople(Random& random, const Options& options) {
  long long types = 0;
  const std::vector<long long> assignment = shapeAssignment(random, options, types);
  const auto length = static_cast<std::size_t>(options.snps);
  const bool masked = options.shape == Shape::kMaskedPair || options.shape == Shape::kAllMasked;

  // Mutated-copy shapes share founders; masked shapes draw every allele and
  // make a type's second member differ from its first at every column.
  std::vector<std::string> founders;
  std::vector<std::string> firstMembers;
  std::vector<int> seen;
  if (masked) {
    firstMembers.resize(static_cast<std::size_t>(types));
    seen.assign(static_cast<std::size_t>(types), 0);
  } else {
    // Singletons and one-type copy a single founder, so their haplotypes differ only through
    // mutation.
    const long long founderCount = options.shape == Shape::kRandom ? types : 1;
    founders.assign(static_cast<std::size_t>(founderCount), std::string(length, 'A'));
    for (std::string& founder : founders) fillRandom(random, founder);
  }

  Output out(options.prefix + ".people.txt");
  std::string haplotype(length, 'A');
  for (const long long type : assignment) {
    if (masked) {
      // Members of this type written so far. The second is built against the first; the third and
      // later are drawn afresh, since every column already has a disagreement.
      int& count = seen[type];
      if (count == 1) {
        const std::string& first = firstMembers[type];
        for (std::size_t c = 0; c < length; ++c) haplotype[c] = otherAllele(random, first[c]);
        // Swapping with an empty string releases the memory, which clear() would not; the first
        // member is not needed again.
        std::string().swap(firstMembers[type]);
      } else {
        fillRandom(random, haplotype);
        if (count == 0) firstMembers[type] = haplotype;
      }
      ++count;
    } else {
      haplotype = founders[options.shape == Shape::kRandom ? type : 0];
      mutate(random, haplotype, options.mutation);
    }
    out.append(typeLabel(type));
    out.append("\t");
    out.append(haplotype);
    out.append("\n");
  }
  out.close();
}

void writeNames(const Options& options) {
  Output out(options.prefix + ".names.txt");
  for (long long c = 0; c < options.snps; ++c) {
    out.append("rs" + std::to_string(c + 1));
    out.append("\n");
  }
  out.close();
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseOptions(argc, argv);
  Random random(options.seed);
  writePeople(random, options);
  writeNames(options);
  return 0;
}
