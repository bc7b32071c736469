/*
 * Loads the index of a BCF or bgzip-compressed VCF file and reads records through it. Whichever of
 * the two index handles is set decides between htslib's BCF and tabix calls in the later steps, so
 * loading must succeed before chromosomes are listed or regions planned. Planned queries are then
 * each opened as an iterator, from which records are drawn one at a time. Failed loads are
 * explained by looking at the file's format and at the index files on disk.
 */
#include "panel/vcf_index.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "shared/diagnostics.h"

namespace tagsnp::panel {
namespace {

// The index files that may lie beside the data.
std::vector<std::string> indexSuffixes(htsFile* file) {
  // A .tbi indexes text only, so BCF has a single candidate. The error text below also relies on
  // this count to pick the indexing command.
  if (hts_get_format(file)->format == bcf) return {".csi"};
  return {".tbi", ".csi"};
}

}  // namespace

// A failed load leaves a null handle, so a missing and a damaged index both give false here; open
// tells them apart. Uncompressed text tries neither loader.
bool VcfIndex::load(htsFile* file, const std::string& path) {
  if (path == "-") return false;
  const auto format = hts_get_format(file);
  QuietHtsLog quiet;
  if (format->format == bcf)
    bcfIndex_.reset(bcf_index_load(path.c_str()));
  else if (format->compression == bgzf)
    tabixIndex_.reset(tbx_index_load(path.c_str()));
  return bcfIndex_ || tabixIndex_;
}

// Meant to be called after a failed load: an index file that exists is then itself the problem.
// The first one found is named, .tbi before .csi, and the function returns quietly when there is
// none.
void VcfIndex::checkNoUnreadableIndex(htsFile* file, const std::string& path,
                                      const std::string& needsIndex) {
  const auto suffixes = indexSuffixes(file);
  for (const auto& suffix : suffixes) {
    const std::string index = path + suffix;
    if (::access(index.c_str(), F_OK) != 0) continue;
    // A denied read is reported with the system's reason; a file that can be read but did not load
    // is called damaged or foreign.
    const bool readable = ::access(index.c_str(), R_OK) == 0;
    throw Error({path, "",
                 needsIndex + "but " + index + " is unreadable" +
                     (readable ? " (damaged, or not an index of this file)"
                               : std::string(": ") + std::strerror(errno)) +
                     "; make it again with " +
                     (suffixes.size() == 1 ? "bcftools index" : "tabix -p vcf")});
  }
}

void VcfIndex::open(htsFile* file, const std::string& path, const std::string& regionOption) {
  const auto format = hts_get_format(file);
  const std::string needsIndex = regionOption + " needs an index, ";
  if (path == "-") throw Error({path, "", needsIndex + "which standard input cannot have"});
  if (load(file, path)) return;
  if (format->format == bcf) {
    // This must come before the "not found" error, or an index that exists but cannot be loaded
    // would be reported as missing.
    checkNoUnreadableIndex(file, path, needsIndex);
    throw Error({path, "", needsIndex + "but " + path + ".csi was not found"});
  }
  if (format->compression != bgzf) {
    throw Error({path, "",
                 needsIndex + "and only a bgzip-compressed file can have one (bgzip it, "
                              "then index it with tabix -p vcf)"});
  }
  checkNoUnreadableIndex(file, path, needsIndex);
  throw Error({path, "",
               needsIndex + "but neither " + path + ".tbi nor " + path +
                   ".csi was found (make one with tabix -p vcf)"});
}

std::vector<std::string> VcfIndex::chromosomes(bcf_hdr_t* header) const {
  int count = 0;
  const char** names = bcfIndex_ ? bcf_index_seqnames(bcfIndex_.get(), header, &count)
                                 : tbx_seqnames(tabixIndex_.get(), &count);
  std::vector<std::string> chromosomes(names, names + count);
  // htslib hands over the array but keeps the strings, so the names are copied first and only the
  // array is freed.
  free(names);
  return chromosomes;
}

std::vector<IndexQuery> VcfIndex::plan(bcf_hdr_t* header, const std::string& path,
                                       const std::vector<Region>& regions,
                                       const std::string& regionOption, bool skipAbsent) const {
  const auto inIndex = chromosomes(header);
  const std::unordered_set<std::string> present(inIndex.begin(), inIndex.end());
  std::vector<IndexQuery> queries;
  // Merging first keeps overlapping regions from becoming separate queries that would return the
  // same record twice.
  for (const auto& region : mergeRegions(regions)) {
    if (!present.contains(region.chrom) && skipAbsent) continue;
    if (!present.contains(region.chrom))
      throw Error({path, "", chromosomeNotInFile(region.chrom, regionOption, path, inIndex)});
    const int tid = bcfIndex_ ? bcf_hdr_name2id(header, region.chrom.c_str())
                              : tbx_name2id(tabixIndex_.get(), region.chrom.c_str());
    // Regions count from 1 with both ends included, while queries start from 0 and exclude the
    // end: 200 to 300 becomes 199 to 300. The end is capped at htslib's largest position, and the
    // start at that end, so a region wholly beyond the limit becomes empty instead of reversed.
    const hts_pos_t end = std::min<std::int64_t>(region.end, HTS_POS_MAX);
    queries.push_back({tid, std::min<std::int64_t>(region.start - 1, end), end});
  }
  // Queries follow the index's chromosome numbers, not the order in which the regions were given.
  std::sort(queries.begin(), queries.end(), [](const IndexQuery& a, const IndexQuery& b) {
    return a.tid != b.tid ? a.tid < b.tid : a.begin < b.begin;
  });
  return queries;
}

// The iterator belongs to the caller, who must destroy it.
hts_itr_t* VcfIndex::query(const IndexQuery& query) const {
  return bcfIndex_ ? bcf_itr_queryi(bcfIndex_.get(), query.tid, query.begin, query.end)
                   : tbx_itr_queryi(tabixIndex_.get(), query.tid, query.begin, query.end);
}

int VcfIndex::next(htsFile* file, bcf_hdr_t* header, hts_itr_t* iterator, bcf1_t* record,
                   kstring_t* line) const {
  if (bcfIndex_) return bcf_itr_next(file, iterator, record);
  // Tabix yields only the text line, which must still be parsed into the record; the BCF path
  // fills the record directly and leaves `line` untouched.
  const int status = tbx_itr_next(file, tabixIndex_.get(), iterator, line);
  // A parse failure becomes -2 because -1 means the end of the data, and a bad line would
  // otherwise pass for a normal finish.
  if (status >= 0 && vcf_parse1(line, header, record) < 0) return -2;
  return status;
}

}  // namespace tagsnp::panel
