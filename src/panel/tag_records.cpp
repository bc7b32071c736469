/*
 * Reads the records of a VCF or BCF file and hands them with their sites to a visitor, either all
 * in file order or only those at given positions through an index. The constructor opens the file,
 * reads the header and looks for an index; visitAt needs one, so indexed() must be true before it
 * is called. Both ways share one State, whose file handle moves on as it reads and whose record
 * the next read overwrites. So a visitor must copy what it keeps, and a second pass needs a new
 * object.
 */
#include "panel/tag_records.h"

#include <htslib/hts_log.h>
#include <htslib/kstring.h>
#include <htslib/tbx.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "panel/hts_handles.h"
#include "panel/vcf_record.h"
#include "panel/vcf_source.h"
#include "shared/diagnostics.h"

namespace tagsnp::panel {

namespace {

// Positions closer than this share one index query: the index places a
// query by windows of 2^14 bases, so a query for each would read the same
// blocks again.
constexpr std::int64_t kJoinedGap = std::int64_t{1} << 14;

// One index query: 0-based begin, 1-based end, and the positions wanted
// in it, ascending.
struct Query {
  int tid = -1;
  std::vector<std::int64_t> positions;
};

// POS of a VCF text line, read without parsing the line; 0 when it has none.
std::int64_t positionOfLine(const kstring_t& line) {
  const char* text = line.s;
  const char* end = line.s + line.l;
  const char* tab = static_cast<const char*>(std::memchr(text, '\t', line.l));
  if (tab == nullptr) return 0;
  // from_chars stops at the tab after POS, and leaves this 0 in place when no number stands there.
  std::int64_t position = 0;
  std::from_chars(tab + 1, end, position);
  return position;
}

}  // namespace

struct TagRecords::State {
  std::string path;
  HtsFile file;
  VcfHeader header;
  VcfRecord record{bcf_init()};
  // Optional because it can be built only once the file is open and the header read.
  std::optional<UndeclaredKeys> undeclared;
  std::unique_ptr<hts_idx_t, IndexDestroyer> bcfIndex;
  std::unique_ptr<tbx_t, TabixDestroyer> tabixIndex;
  kstring_t line{0, 0, nullptr};

  ~State() { std::free(line.s); }

  [[noreturn]] void failReading(std::size_t order) const {
    throw Error({path, "", order == 0 ? "cannot read the first variant" : "cannot read a variant"});
  }

  // Fills `site` from the record just read and hands it on.
  void visitRecord(const Visitor& visit, Variant& site, std::size_t order) {
    if (!undeclared->accept(header.get(), record.get()) ||
        !fillSite(header.get(), record.get(), site))
      failReading(order);
    visit(record.get(), site, order);
  }

  void loadIndex() {
    // Standard input has no index beside it, and a VCF in plain text or ordinary gzip has no
    // blocks to seek to, so these are left to visitAll.
    if (path == "-") return;
    const auto* format = hts_get_format(file.get());
    const bool isBcf = format->format == bcf;
    if (!isBcf && format->compression != bgzf) return;
    {
      // A file without an index is normal here, so htslib's own messages are silenced during the
      // load. The level is global to the process and has to be put back.
      const htsLogLevel saved = hts_get_log_level();
      hts_set_log_level(HTS_LOG_OFF);
      if (isBcf)
        bcfIndex.reset(bcf_index_load(path.c_str()));
      else
        tabixIndex.reset(tbx_index_load(path.c_str()));
      hts_set_log_level(saved);
    }
    if (bcfIndex || tabixIndex) return;
    // An index beside the file that cannot be loaded: a damaged one would
    // otherwise pass for none.
    const std::vector<std::string> suffixes =
        isBcf ? std::vector<std::string>{".csi"} : std::vector<std::string>{".tbi", ".csi"};
    for (const auto& suffix : suffixes) {
      const std::string index = path + suffix;
      if (::access(index.c_str(), F_OK) != 0) continue;
      const bool readable = ::access(index.c_str(), R_OK) == 0;
      throw Error({path, "",
                   "--extract reads through an index when the file has one, but " + index +
                       " is unreadable" +
                       (readable ? " (damaged, or not an index of this file)"
                                 : std::string(": ") + std::strerror(errno)) +
                       "; make it again with " + (isBcf ? "bcftools index" : "tabix -p vcf")});
    }
  }

  // The id must come from the index that is queried: one for BCF counts contigs as the header
  // does, a tabix index by its own list of names. An unknown contig gives a negative id.
  int tidOf(const std::string& chrom) const {
    return bcfIndex ? bcf_hdr_name2id(header.get(), chrom.c_str())
                    : tbx_name2id(tabixIndex.get(), chrom.c_str());
  }

  // The positions as index queries in file order, near ones joined.
  std::vector<Query> plan(std::vector<TagPosition> positions) const {
    std::vector<std::pair<int, std::int64_t>> places;
    for (const auto& place : positions) {
      const int tid = tidOf(place.chrom);
      // A contig the index does not know gets no query; extractTags reads the whole file when a
      // tag stays unfound.
      if (tid >= 0 && place.position >= 1) places.emplace_back(tid, place.position);
    }
    std::sort(places.begin(), places.end());
    // Tags can share a position, and one entry is enough, since visitAt hands on every record
    // there.
    places.erase(std::unique(places.begin(), places.end()), places.end());
    std::vector<Query> queries;
    for (const auto& [tid, position] : places) {
      // The gap is measured from the last position joined, so a chain of near places can span far
      // more than one gap. On one contig 100, 16000 and 40000 give two queries: 15900 is within
      // 16384, 24000 is not.
      if (queries.empty() || queries.back().tid != tid ||
          position - queries.back().positions.back() > kJoinedGap)
        queries.push_back({tid, {}});
      queries.back().positions.push_back(position);
    }
    return queries;
  }
};

TagRecords::TagRecords(std::string path) : state_(std::make_unique<State>()) {
  auto& state = *state_;
  state.path = std::move(path);
  std::string reason;
  state.file = openHtsFile(state.path, reason);
  if (!state.file) throw Error({state.path, {}, "cannot open the VCF/BCF file: " + reason});
  requireWholeVcf(state.file.get(), state.path);
  state.header.reset(bcf_hdr_read(state.file.get()));
  if (!state.header) throw Error({state.path, {}, "cannot read the VCF/BCF header"});
  // Undeclared contigs and keys are read with a warning, as for the panel.
  state.undeclared.emplace(state.file.get(), state.header.get(), state.path);
  state.loadIndex();
}

// Defined here, where State is complete, as its unique_ptr needs to delete it.
TagRecords::~TagRecords() = default;

bcf_hdr_t* TagRecords::header() const { return state_->header.get(); }

bool TagRecords::indexed() const { return state_->bcfIndex || state_->tabixIndex; }

void TagRecords::visitAll(const Visitor& visit) {
  auto& state = *state_;
  Variant site;
  std::size_t order = 0;
  int status = 0;
  while ((status = bcf_read(state.file.get(), state.header.get(), state.record.get())) == 0)
    state.visitRecord(visit, site, order++);
  // bcf_read gives -1 at the regular end of the file and less than that on an error.
  if (status < -1 || state.record->errcode != 0) state.failReading(order);
  requireEndOfFileBlockRead(state.file.get(), state.path);
}

void TagRecords::visitAt(std::vector<TagPosition> positions, const Visitor& visit) {
  auto& state = *state_;
  Variant site;
  std::size_t order = 0;
  for (const Query& query : state.plan(std::move(positions))) {
    // The query is 0-based and half-open: wanted positions 100 and 16000 ask for 99 to 16000.
    const hts_pos_t begin = query.positions.front() - 1;
    const hts_pos_t end = query.positions.back();
    std::unique_ptr<hts_itr_t, IteratorDestroyer> iterator(
        state.bcfIndex ? bcf_itr_queryi(state.bcfIndex.get(), query.tid, begin, end)
                       : tbx_itr_queryi(state.tabixIndex.get(), query.tid, begin, end));
    if (!iterator) throw Error({state.path, "", "cannot look up a tag's place in the index"});
    // Records and wanted positions both ascend, so one pass merges them. A match does not advance
    // wanted, because several records can share a POS.
    auto wanted = query.positions.begin();
    for (;;) {
      int status = 0;
      std::int64_t position = 0;
      if (state.bcfIndex) {
        status = bcf_itr_next(state.file.get(), iterator.get(), state.record.get());
        position = state.record->pos + 1;
      } else {
        status =
            tbx_itr_next(state.file.get(), state.tabixIndex.get(), iterator.get(), &state.line);
        // Only the lines at a wanted place are parsed.
        position = status >= 0 ? positionOfLine(state.line) : 0;
      }
      if (status == -1) break;
      if (status < -1) state.failReading(order);
      while (wanted != query.positions.end() && *wanted < position) ++wanted;
      if (wanted == query.positions.end()) break;
      // The index returns what overlaps the query: a long deletion that begins before a wanted
      // position, or records between two joined ones.
      if (*wanted != position) continue;
      if (!state.bcfIndex && vcf_parse1(&state.line, state.header.get(), state.record.get()) < 0)
        state.failReading(order);
      state.visitRecord(visit, site, order++);
    }
  }
}

}  // namespace tagsnp::panel
