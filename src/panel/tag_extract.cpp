#include "panel/tag_extract.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "panel/allele_code.h"
#include "panel/hts_handles.h"
#include "panel/tag_places.h"
#include "panel/tag_search.h"
#include "shared/diagnostics.h"
#include "shared/input_file.h"
#include "shared/output_file.h"

namespace tagsnp::panel {

namespace {

std::string_view withoutCr(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(withoutCr(text.substr(0, end)));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// A scratch file for htslib, kept in memory (memfd): it has no name in any
// directory, so whatever ends the run, a signal included, leaves nothing
// behind. htslib opens it by its /proc/self/fd path.
class ScratchFile {
 public:
  explicit ScratchFile(const char* name) : fd_(::memfd_create(name, MFD_CLOEXEC)) {
    if (fd_ < 0) throw Error(std::string("cannot make a scratch file: ") + std::strerror(errno));
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~ScratchFile() { ::close(fd_); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& path() const { return path_; }

  // What htslib wrote.
  std::string bytes() const {
    std::string text;
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::pread(fd_, buffer, sizeof buffer, static_cast<off_t>(text.size()));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw Error(std::string("cannot read a scratch file: ") + std::strerror(errno));
      if (got == 0) return text;
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  int fd_;
  std::string path_;
};

// The files htslib may take for the index of `vcf`: VCF.csi and VCF.tbi,
// and the same with the last extension of VCF replaced.
std::vector<std::string> indexesOf(const std::string& vcf) {
  std::vector<std::string> indexes{vcf + ".csi", vcf + ".tbi"};
  const auto dot = vcf.rfind('.');
  if (dot != std::string::npos && vcf.find('/', dot) == std::string::npos)
    for (const char* extension : {".csi", ".tbi"})
      indexes.push_back(vcf.substr(0, dot) + extension);
  return indexes;
}

}  // namespace

std::vector<std::string> tagNamesIn(std::string_view text) {
  const auto lines = linesOf(text);
  std::size_t first = 0;
  // A report: "total N tag SNP", two empty lines, 41 dashes, an empty line.
  if (lines.size() >= 5 && lines[0].starts_with("total ") && lines[0].ends_with(" tag SNP") &&
      lines[3] == std::string(41, '-'))
    first = 5;
  std::vector<std::string> names;
  std::unordered_set<std::string_view> seen;
  for (std::size_t index = first; index < lines.size(); ++index)
    if (!lines[index].empty() && seen.insert(lines[index]).second) names.emplace_back(lines[index]);
  return names;
}

std::string indexPath(const ExtractRequest& request) {
  return request.outputPath + (request.tabixIndex ? ".tbi" : ".csi");
}

namespace {

// The sites of the tags from the panel's variants table, in tag order.
std::vector<VariantSite> tagSites(const ExtractRequest& request,
                                  const std::vector<std::string>& names) {
  std::vector<VariantSite> sites;
  if (!request.variantsPath) return sites;
  const auto byName = readTagSites(*request.variantsPath);
  for (const auto& name : names) {
    const auto found = byName.find(name);
    if (found == byName.end())
      throw Error(
          {request.tagsPath,
           {},
           "tag " + name + " is not a column of the variants table " + *request.variantsPath});
    sites.push_back(found->second);
  }
  return sites;
}

// Writes the header, with the command line added as bcftools adds its
// own, and the records to `path` in `mode`.
void writeTagVcf(const std::string& path, const char* mode, bcf_hdr_t* header,
                 const std::vector<const bcf1_t*>& records, const ExtractRequest& request) {
  const std::string commandLine = "##tagsnp-panelCommand=" + request.commandLine;
  if (!request.commandLine.empty() &&
      (bcf_hdr_append(header, commandLine.c_str()) != 0 || bcf_hdr_sync(header) != 0))
    throw Error({request.outputPath, {}, "cannot write the tag VCF's header"});
  HtsFile out(hts_open(path.c_str(), mode));
  if (!out || bcf_hdr_write(out.get(), header) != 0)
    throw Error({request.outputPath, {}, "cannot write the tag VCF"});
  for (const bcf1_t* record : records)
    if (bcf_write(out.get(), header, const_cast<bcf1_t*>(record)) != 0)
      throw Error({request.outputPath, {}, "cannot write the tag VCF"});
  if (hts_close(out.release()) != 0)
    throw Error({request.outputPath, {}, "cannot write the tag VCF"});
}

}  // namespace

std::size_t extractTags(const ExtractRequest& request) {
  const bool toStandardOutput = request.outputPath == "-";
  // Neither output may be an input, nor the index the input VCF is read by:
  // an OUT.csi linked to it would give the input the tags' index.
  std::vector<std::string> inputs = indexesOf(request.vcfPath);
  inputs.insert(inputs.begin(), {request.vcfPath, request.tagsPath});
  if (request.variantsPath) inputs.push_back(*request.variantsPath);
  if (!toStandardOutput) {
    refuseToReplaceInput(request.outputPath, {}, inputs, "-o");
    refuseToReplaceInput(indexPath(request), {}, inputs, "the index");
  }
  std::string reason;
  const auto tagsFile = loadFile(request.tagsPath, reason);
  if (!tagsFile) throw Error({request.tagsPath, {}, "cannot read the tags: " + reason});
  const auto names = tagNamesIn(tagsFile->text());
  if (names.empty()) throw Error({request.tagsPath, {}, "names no tag"});
  const auto sites = tagSites(request, names);
  const TagSearchFiles files{request.tagsPath, request.vcfPath, request.variantsPath};
  const auto newSearch = [&] {
    return std::make_unique<TagSearch>(names, sites, request.filters, files);
  };
  const auto visitor = [](TagSearch& search) {
    return [&search](bcf1_t* record, const Variant& site, std::size_t order) {
      search.visit(record, site, order);
    };
  };

  // Through the index when every tag has a place; the whole file when a
  // tag has none, or was not found there (a record may name it by ID).
  auto records = std::make_unique<TagRecords>(request.vcfPath);
  auto search = newSearch();
  const auto positions = search->positions();
  bool searched = false;
  if (positions && records->indexed()) {
    records->visitAt(*positions, visitor(*search));
    searched = search->allFound();
    if (!searched) {
      records = std::make_unique<TagRecords>(request.vcfPath);
      search = newSearch();
    }
  }
  if (!searched) records->visitAll(visitor(*search));
  const auto chosen = search->chosen();

  if (toStandardOutput) {
    writeTagVcf("-", "w", records->header(), chosen, request);
    return chosen.size();
  }
  ScratchFile vcf("tagsnp-extract.vcf.gz");
  writeTagVcf(vcf.path(), "wz", records->header(), chosen, request);
  // A minimum shift of 0 asks for a .tbi, 14 for a .csi.
  ScratchFile index("tagsnp-extract.index");
  if (bcf_index_build3(vcf.path().c_str(), index.path().c_str(), request.tabixIndex ? 0 : 14, 0) !=
      0)
    throw Error({request.outputPath,
                 {},
                 "cannot index the tag VCF (are the records of " + request.vcfPath +
                     " sorted by position?)"});
  OutputSet outputs;
  outputs.add(request.outputPath, "-o").write(vcf.bytes());
  outputs.add(indexPath(request), "the index").write(index.bytes());
  outputs.commitAll();
  // An index of the other kind would describe an older file.
  std::error_code ignored;
  std::filesystem::remove(request.outputPath + (request.tabixIndex ? ".csi" : ".tbi"), ignored);
  return chosen.size();
}

}  // namespace tagsnp::panel
