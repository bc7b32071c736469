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
#include "panel/vcf_record.h"
#include "panel/vcf_source.h"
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

struct Match {
  VcfRecord record;
  std::size_t order = 0;  // in the file
  std::string place;      // CHROM:POS, for messages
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

std::size_t extractTags(const ExtractRequest& request) {
  // Neither output may be an input, nor the index the input VCF is read by:
  // an OUT.csi linked to it would give the input the tags' index.
  std::vector<std::string> inputs = indexesOf(request.vcfPath);
  inputs.insert(inputs.begin(), {request.vcfPath, request.tagsPath});
  if (request.variantsPath) inputs.push_back(*request.variantsPath);
  refuseToReplaceInput(request.outputPath, {}, inputs, "-o");
  refuseToReplaceInput(indexPath(request), {}, inputs, "the index");
  std::string reason;
  const auto tagsFile = loadFile(request.tagsPath, reason);
  if (!tagsFile) throw Error({request.tagsPath, {}, "cannot read the tags: " + reason});
  const auto names = tagNamesIn(tagsFile->text());
  if (names.empty()) throw Error({request.tagsPath, {}, "names no tag"});
  std::unordered_map<std::string, std::vector<Match>> matches;
  for (const auto& name : names) matches[name];
  // With the panel's variants table: each name's record by its fields.
  std::unordered_map<std::string, TagPlace> places;
  std::unordered_map<std::string, std::vector<std::pair<std::size_t, const std::string*>>> wanted;
  if (request.variantsPath) {
    places = readTagPlaces(*request.variantsPath);
    for (const auto& name : names) {
      const auto place = places.find(name);
      if (place == places.end())
        throw Error({request.tagsPath,
                     {},
                     "tag " + name + " is not a column of the variants table " +
                         *request.variantsPath});
      const TagPlace& at = place->second;
      wanted[placeKey(at.chrom, at.position, at.id, at.alleles)].emplace_back(at.copy, &name);
    }
  }

  std::string openReason;
  HtsFile in = openHtsFile(request.vcfPath, openReason);
  if (!in)
    throw Error({request.vcfPath, {}, "cannot open the VCF/BCF file: " + openReason});
  requireWholeVcf(in.get(), request.vcfPath);
  VcfHeader header(bcf_hdr_read(in.get()));
  if (!header) throw Error({request.vcfPath, {}, "cannot read the VCF/BCF header"});
  // Undeclared contigs and keys are read with a warning, as for the panel.
  UndeclaredKeys undeclared(in.get(), header.get(), request.vcfPath);
  VcfRecord record(bcf_init());
  std::unordered_map<std::string, std::size_t> repeats;  // names or places seen so far
  int status = 0;
  std::size_t order = 0;
  for (;; ++order) {
    status = bcf_read(in.get(), header.get(), record.get());
    if (status != 0) break;
    Variant variant;
    if (!undeclared.accept(header.get(), record.get()) ||
        !fillSite(header.get(), record.get(), variant))
      break;
    const std::string place = positionOf(variant);
    if (request.variantsPath) {
      std::string alleles;
      for (const auto& allele : variant.alleles) alleles.append(alleles.empty() ? "" : ",").append(allele);
      const std::string key = placeKey(variant.chrom, variant.position, variant.id, alleles);
      const auto found = wanted.find(key);
      if (found == wanted.end()) continue;
      const std::size_t copy = repeats[key]++;
      for (const auto& [wantedCopy, name] : found->second)
        if (wantedCopy == copy) matches[*name].push_back({VcfRecord(bcf_dup(record.get())), order, place});
      continue;
    }
    if (applyFilters(request.filters, variant.alleles) != FilterVerdict::kKept) continue;
    const PanelVariant described = describe(variant);
    std::string positional = positionalName(described);
    const std::size_t repeat = ++repeats[positional];
    if (repeat > 1) positional += "_" + std::to_string(repeat);
    for (const std::string* name : {&variant.id, &positional}) {
      const auto found = matches.find(*name);
      if (found == matches.end() || (name == &variant.id && variant.id == ".")) continue;
      found->second.push_back({VcfRecord(bcf_dup(record.get())), order, place});
      break;
    }
  }
  if (status < -1 || record->errcode != 0)
    throw Error({request.vcfPath, {}, "cannot read a variant"});
  requireEndOfFileBlockRead(in.get(), request.vcfPath);
  // Records alike in every field are told apart by their order only when
  // the file has as many of them as the panel had columns.
  for (const auto& name : names) {
    const auto place = places.find(name);
    if (place == places.end()) continue;
    const TagPlace& at = place->second;
    const std::size_t inFile = repeats[placeKey(at.chrom, at.position, at.id, at.alleles)];
    if (inFile > 0 && inFile != at.copies)
      throw Error({request.tagsPath,
                   {},
                   "tag " + name + ": " + *request.variantsPath + " has " +
                       std::to_string(at.copies) + (at.copies == 1 ? " column" : " columns") +
                       " with its CHROM, POS, ID, REF and ALT (" + at.chrom + ":" +
                       std::to_string(at.position) + "), " + request.vcfPath + " " +
                       std::to_string(inFile) + " records; cannot tell which is the tag"});
  }

  std::vector<const Match*> chosen;
  for (const auto& name : names) {
    const auto& found = matches[name];
    if (found.empty())
      throw Error({request.tagsPath,
                   {},
                   "tag " + name + " names no variant of " + request.vcfPath +
                       (request.variantsPath ? std::string(" at the place its variants table gives")
                        : request.filters.snpsOnly || request.filters.biallelicOnly
                            ? std::string(" (give the panel's variants table with --variants)")
                            : std::string(" (give the panel's variants table with --variants, or "
                                          "its --snps-only or --biallelic-only)"))});
    if (found.size() > 1)
      throw Error({request.tagsPath,
                   {},
                   "tag " + name + " names " + std::to_string(found.size()) + " variants of " +
                       request.vcfPath + " (at " + found[0].place + " and " + found[1].place +
                       "); give the panel's variants table with --variants, or the "
                       "--snps-only or --biallelic-only it was made with"});
    chosen.push_back(&found[0]);
  }
  std::sort(chosen.begin(), chosen.end(),
            [](const Match* a, const Match* b) { return a->order < b->order; });

  ScratchFile vcf("tagsnp-extract.vcf.gz");
  {
    HtsFile out(hts_open(vcf.path().c_str(), "wz"));
    if (!out || bcf_hdr_write(out.get(), header.get()) != 0)
      throw Error({request.outputPath, {}, "cannot write the tag VCF"});
    for (const Match* match : chosen)
      if (bcf_write(out.get(), header.get(), match->record.get()) != 0)
        throw Error({request.outputPath, {}, "cannot write the tag VCF"});
    if (hts_close(out.release()) != 0)
      throw Error({request.outputPath, {}, "cannot write the tag VCF"});
  }
  // A minimum shift of 0 asks for a .tbi, 14 for a .csi.
  ScratchFile index("tagsnp-extract.index");
  if (bcf_index_build3(vcf.path().c_str(), index.path().c_str(), request.tabixIndex ? 0 : 14,
                       0) != 0)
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
