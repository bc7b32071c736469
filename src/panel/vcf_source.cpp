#include "panel/vcf_source.h"

#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/kseq.h>
#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "panel/hts_handles.h"
#include "panel/parallel_parse.h"
#include "panel/read_ahead.h"
#include "panel/vcf_index.h"
#include "panel/vcf_record.h"
#include "shared/diagnostics.h"

namespace tagsnp::panel {

namespace {

// A parse worker's own copy of the header, and its record.
struct WorkerState {
  VcfHeader header;
  VcfRecord record{bcf_init()};
  ParseState state;
};

}  // namespace

struct VcfSource::Reader {
  std::string path;
  HtsFile file;
  VcfHeader header;
  VcfRecord record{bcf_init()};
  VcfIndex index;
  std::unique_ptr<hts_itr_t, IteratorDestroyer> iterator;
  std::vector<IndexQuery> queries;  // in file order
  bool indexed = false;             // read through `queries`, else as a stream
  // A stream keeps only the records in these merged regions, by chromosome
  // and start, when `filtered`.
  std::unordered_map<std::string, std::vector<Region>> kept;
  bool filtered = false;
  ParseState own;                            // of `header` and `record`
  std::optional<UndeclaredKeys> undeclared;  // of `header`, once read
  std::vector<WorkerState> workers;
  std::size_t nextQuery = 0;
  kstring_t line{0, 0, nullptr};
  std::size_t threads = 1;       // in all: see the constructor
  std::size_t parseWorkers = 0;  // for a stream: see the constructor
  bool isBcf = false;
  std::vector<std::string> samples;
  VcfSource::Coder coder;  // called on every variant read, on the thread that read it
  // CHR and POS of the last record read, for errors; kept as they are, as
  // spelling them for every record would cost more than reading it.
  std::string lastChrom;
  std::int64_t lastPos = 0;

  ~Reader() { free(line.s); }

  // At the end of a stream: a seekable file had its end-of-file block
  // checked when opened, but a pipe shows it only now.
  void requireEndReached() const {
    if (!indexed) requireEndOfFileBlockRead(file.get(), path);
  }

  [[noreturn]] void failReading() const {
    throw Error({path, "",
                 lastChrom.empty() ? "cannot read the first variant"
                                   : "cannot read the variant after " + lastChrom + ":" +
                                         std::to_string(lastPos)});
  }

  // Reads only the merged regions, through the index.
  void planQueries(const std::vector<Region>& regions, const std::string& regionOption,
                   bool skipAbsent) {
    queries = index.plan(header.get(), path, regions, regionOption, skipAbsent);
    indexed = true;
  }

  // Reads the next record of the stream or of the current index query
  // into `record`: status as bcf_read gives it.
  int readNext() {
    if (!iterator) return bcf_read(file.get(), header.get(), record.get());
    return index.next(file.get(), header.get(), iterator.get(), record.get(), &line);
  }

  // Whether the stream keeps the state's record: its POS lies in a region
  // of `kept`.
  // Notes each chromosome met, kept or not, so that a region on one the
  // file lacks can be told from one without variants.
  bool keptInStream(ParseState& state) const {
    const bcf1_t* line = state.record;
    if (line->rid != state.keptRid) {
      state.keptRid = line->rid;
      const char* chrom = bcf_seqname_safe(state.header, line);
      if (std::find(state.chromosomes.begin(), state.chromosomes.end(), chrom) ==
          state.chromosomes.end())
        state.chromosomes.emplace_back(chrom);
      const auto found = kept.find(chrom);
      state.keptOnRid = found == kept.end() ? nullptr : &found->second;
    }
    if (!filtered) return true;
    if (state.keptOnRid == nullptr) return false;
    const std::int64_t position = line->pos + 1;
    const auto after = std::upper_bound(
        state.keptOnRid->begin(), state.keptOnRid->end(), position,
        [](std::int64_t where, const Region& region) { return where < region.start; });
    return after != state.keptOnRid->begin() && std::prev(after)->end >= position;
  }

  // Fills `variant` with the next record; false at the end (see next()).
  bool read(Variant& variant);
  void codeRead(Variant& variant) const {
    variant.coded.ready = false;
    if (coder) coder(variant);
  }
  // Reads the next raw record of the stream (under the parse lock).
  int readRaw(RawRecord& raw) {
    if (!isBcf) return hts_getline(file.get(), KS_SEP_LINE, &raw.text);
    if (!raw.record) raw.record.reset(bcf_init());
    if (!raw.record) return -2;
    return bcf_read(file.get(), header.get(), raw.record.get());
  }

  // Parses one raw record of the stream on a parse worker into `variant`:
  // a VCF line into the worker's record, a BCF record where it was read.
  ParallelParse::Parsed parseRaw(ParseState& state, RawRecord& raw, Variant& variant) {
    if (isBcf) state.record = raw.record.get();
    if ((!isBcf && vcf_parse1(&raw.text, state.header, state.record) < 0) ||
        !undeclared->accept(state))
      return ParallelParse::Parsed::kUnreadable;
    if (!keptInStream(state)) return ParallelParse::Parsed::kSkipped;
    if (!fillVariant(state, path, variant)) return ParallelParse::Parsed::kUnreadable;
    codeRead(variant);
    return ParallelParse::Parsed::kKept;
  }

  // A copy of the header and a record for each parse worker.
  void startWorkers() {
    workers.resize(parseWorkers);
    for (auto& worker : workers) {
      worker.header.reset(bcf_hdr_dup(header.get()));
      if (!worker.header) throw Error({path, "", "cannot copy the VCF header for a parse thread"});
      worker.state = parseStateOf(worker.header.get(), worker.record.get());
    }
  }

  // Reads the next record into `record`; false at the end. The index also
  // returns records that start before a region and overlap it: those are
  // skipped, so only records whose POS lies in the region are read.
  bool readRecord() {
    for (;;) {
      if (indexed && !iterator) {
        if (nextQuery == queries.size()) return false;
        const auto& query = queries[nextQuery++];
        iterator.reset(index.query(query));
        if (!iterator) throw Error({path, "", "cannot look up a region in the index"});
      }
      const int status = readNext();
      if (status == -1 && indexed) {
        iterator.reset();
        continue;
      }
      if (status == -1) {
        requireEndReached();
        return false;
      }
      if (status < -1 || !undeclared->accept(own)) failReading();
      if (!indexed ? keptInStream(own) : record->pos >= queries[nextQuery - 1].begin) return true;
    }
  }
};

namespace {

Error missingEndOfFileBlock(const std::string& path) {
  return Error({path, "",
                "the BGZF end-of-file block is missing, so the file is probably truncated; if "
                "it is whole, compress it again with bgzip"});
}

}  // namespace

void requireWholeVcf(htsFile* file, const std::string& path) {
  const auto format = hts_get_format(file);
  if (format->format == empty_format) throw Error({path, "", "the file is empty"});
  if (format->format != vcf && format->format != bcf)
    throw Error({path, "", "not a VCF or BCF file"});
  // A stream cannot be checked here (bgzf_check_EOF seeks): see
  // requireEndOfFileBlockRead.
  if (format->compression == bgzf && path != "-" && bgzf_check_EOF(hts_get_bgzfp(file)) == 0)
    throw missingEndOfFileBlock(path);
}

void requireEndOfFileBlockRead(htsFile* file, const std::string& path) {
  // htslib sets no_eof_block when its reading ends on a block other than
  // the empty end-of-file one, with or without threads.
  if (hts_get_format(file)->compression == bgzf && hts_get_bgzfp(file)->no_eof_block)
    throw missingEndOfFileBlock(path);
}

VcfSource::VcfSource(std::string path, const std::vector<Region>& regions,
                     const std::string& regionOption, std::size_t threads)
    : reader_(std::make_unique<Reader>()) {
  auto& reader = *reader_;
  reader.path = std::move(path);
  std::string reason;
  {
    QuietHtsLog quiet;
    reader.file = openHtsFile(reader.path, reason);
  }
  if (!reader.file) throw Error({reader.path, "", "cannot open the VCF/BCF file: " + reason});
  requireWholeVcf(reader.file.get(), reader.path);
  // Set before the header is read, so that every block goes through the
  // pool; after the end-of-file check, which a pool would wait on forever
  // when the file ends inside a block. Reads through the index go on one
  // thread ahead of the caller, the rest decompressing. Parsing and
  // decoding cost more than decompressing: a stream is parsed on all
  // threads but the caller's and a few that decompress, one per eight for
  // VCF text, one per four for BCF, whose records are cheaper to parse.
  reader.threads = threads;
  const auto* format = hts_get_format(reader.file.get());
  reader.isBcf = format->format == bcf;
  std::size_t decompressing = 0;
  if (threads >= 2 && !regions.empty()) {
    decompressing = threads - 2;
  } else if (threads >= 2) {
    const std::size_t share = reader.isBcf ? 4 : 8;
    if (format->compression == bgzf && threads > 2)
      decompressing = std::max<std::size_t>(1, (threads - 1) / share);
    reader.parseWorkers = threads - 1 - decompressing;
  }
  if (decompressing > 0 && hts_set_threads(reader.file.get(), static_cast<int>(decompressing)) != 0)
    throw Error({reader.path, "", "cannot start the threads that decompress the file"});
  reader.header.reset(bcf_hdr_read(reader.file.get()));
  if (!reader.header) throw Error({reader.path, "", "cannot read the VCF/BCF header"});
  const int sampleCount = bcf_hdr_nsamples(reader.header.get());
  if (sampleCount == 0) throw Error({reader.path, "", "the file has no samples"});
  for (int sample = 0; sample < sampleCount; ++sample) {
    const std::string_view name = reader.header->samples[sample];
    // htslib takes an empty field between two tabs into the next name.
    if (name.empty() || name.find_first_of("\t\r\n") != std::string_view::npos)
      throw Error(
          {reader.path, "",
           "sample " + std::to_string(sample + 1) + " of the #CHROM header line has " +
               (name.empty() ? std::string("an empty name")
                             : "the name \"" + std::string(name) + "\", which holds a tab") +
               "; expected one name per column, separated by single tabs"});
    reader.samples.emplace_back(name);
  }
  reader.own = parseStateOf(reader.header.get(), reader.record.get());
  reader.undeclared.emplace(reader.file.get(), reader.header.get(), reader.path);
  if (!regions.empty()) {
    reader.index.open(reader.file.get(), reader.path, regionOption);
    reader.planQueries(regions, regionOption, false);
  }
}

VcfSource::~VcfSource() = default;

const std::vector<std::string>& VcfSource::samples() const { return reader_->samples; }

void VcfSource::codeWith(Coder coder) { reader_->coder = std::move(coder); }

bool VcfSource::readOnly(const std::vector<Region>& regions, const std::string& option) {
  auto& reader = *reader_;
  if (reader.index.load(reader.file.get(), reader.path)) {
    reader.planQueries(regions, "", true);
    return true;
  }
  VcfIndex::checkNoUnreadableIndex(reader.file.get(), reader.path,
                                   option + " reads through an index when the file has one, ");
  for (auto& region : mergeRegions(regions)) reader.kept[region.chrom].push_back(std::move(region));
  reader.filtered = true;
  return false;
}

std::vector<std::string> VcfSource::chromosomes() const {
  const auto& reader = *reader_;
  if (reader.indexed) return reader.index.chromosomes(reader.header.get());
  std::vector<std::string> met = reader.own.chromosomes;
  for (const auto& worker : reader.workers)
    for (const auto& chrom : worker.state.chromosomes)
      if (std::find(met.begin(), met.end(), chrom) == met.end()) met.push_back(chrom);
  // Parse workers meet them in any order: the header's order, then those
  // it does not declare by name, is the same for any number of threads.
  const auto rank = [&reader](const std::string& chrom) {
    const int id = bcf_hdr_name2id(reader.header.get(), chrom.c_str());
    return id < 0 ? INT_MAX : id;
  };
  std::sort(met.begin(), met.end(), [&rank](const std::string& a, const std::string& b) {
    const int rankA = rank(a);
    const int rankB = rank(b);
    return rankA != rankB ? rankA < rankB : a < b;
  });
  return met;
}

bool VcfSource::Reader::read(Variant& variant) {
  if (!readRecord()) return false;
  if (!fillVariant(own, path, variant)) failReading();
  codeRead(variant);
  lastChrom = variant.chrom;
  lastPos = variant.position;
  return true;
}

bool VcfSource::next(Variant& variant) {
  auto& reader = *reader_;
  if (reader.threads < 2) return reader.read(variant);
  if (reader.parseWorkers > 0 && !reader.indexed) return nextParsedInParallel(variant);
  // From the first variant on, the reader runs on its own thread, which
  // alone touches htslib's file, header and record from then on.
  if (!readAhead_) {
    readAhead_ = std::make_unique<ReadAhead>(
        [&reader](Variant& ahead) { return reader.read(ahead); }, reader.samples.size());
  }
  return readAhead_->next(variant);
}

bool VcfSource::nextParsedInParallel(Variant& variant) {
  auto& reader = *reader_;
  // From the first variant on, the workers alone touch the file, each
  // with its own header and record.
  if (!parallel_) {
    reader.startWorkers();
    parallel_ = std::make_unique<ParallelParse>(
        [&reader](RawRecord& raw) { return reader.readRaw(raw); },
        [&reader](std::size_t worker, RawRecord& raw, Variant& parsed) {
          return reader.parseRaw(reader.workers[worker].state, raw, parsed);
        },
        reader.parseWorkers, reader.samples.size());
  }
  switch (parallel_->next(variant)) {
    case ParallelParse::Next::kVariant:
      reader.lastChrom = variant.chrom;
      reader.lastPos = variant.position;
      return true;
    case ParallelParse::Next::kEnd:
      reader.requireEndReached();
      return false;
    case ParallelParse::Next::kUnreadable:
      break;
  }
  reader.failReading();
}

}  // namespace tagsnp::panel
