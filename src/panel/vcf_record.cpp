#include "panel/vcf_record.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "panel/allele_code.h"
#include "shared/diagnostics.h"

namespace tagsnp::panel {

namespace {

// BCF stores integers little-endian; the GT values are read as the host
// stores them.
static_assert(std::endian::native == std::endian::little);

// A call from its first two GT values (int32, as bcf_get_genotypes gives
// them) and its ploidy.
void setCall(GenotypeCall& call, const std::int32_t (&values)[2], int ploidy) {
  const auto alleleAt = [&](int slot) {
    return slot < ploidy && !bcf_gt_is_missing(values[slot]) ? bcf_gt_allele(values[slot])
                                                             : kMissingAllele;
  };
  call.ploidy = ploidy;
  call.first = alleleAt(0);
  call.second = alleleAt(1);
  call.phased = ploidy >= 2 && bcf_gt_is_phased(values[1]);
}

// The calls of a GT field stored as `Raw` integers: each sample's alleles
// up to the first vector-end value, a missing value standing for an int32
// missing one as bcf_get_genotypes gives it. Returns the highest allele
// index called (kMissingAllele when none is).
template <typename Raw>
int decodeCalls(const bcf_fmt_t& gt, Raw missing, Raw vectorEnd, std::vector<GenotypeCall>& calls) {
  const std::uint8_t* data = gt.p;
  const auto widened = [&](Raw raw) { return raw == missing ? bcf_int32_missing : raw; };
  int highest = kMissingAllele;
  if (gt.n == 2) {
    // Diploid files, nearly all of them: two values a sample.
    for (auto& call : calls) {
      Raw raw[2];
      std::memcpy(raw, data, sizeof raw);
      const int ploidy = raw[0] == vectorEnd ? 0 : raw[1] == vectorEnd ? 1 : 2;
      setCall(call, {widened(raw[0]), ploidy == 2 ? widened(raw[1]) : 0}, ploidy);
      highest = std::max({highest, call.first, call.second});
      data += gt.size;
    }
    return highest;
  }
  for (auto& call : calls) {
    std::int32_t values[2] = {0, 0};
    int ploidy = 0;
    for (; ploidy < gt.n; ++ploidy) {
      Raw raw;
      std::memcpy(&raw, data + static_cast<std::size_t>(ploidy) * sizeof(Raw), sizeof(Raw));
      if (raw == vectorEnd) break;
      if (ploidy < 2) values[ploidy] = widened(raw);
    }
    setCall(call, values, ploidy);
    highest = std::max({highest, call.first, call.second});
    data += gt.size;
  }
  return highest;
}

// The error for a GT that calls an allele past the record's ALT alleles,
// which htslib reads without a word: naming the first sample that does.
Error alleleBeyondAlt(const ParseState& state, const std::string& path, const Variant& variant) {
  const int alleles = state.record->n_allele;
  const auto beyond = std::find_if(
      variant.calls.begin(), variant.calls.end(),
      [&](const GenotypeCall& call) { return call.first >= alleles || call.second >= alleles; });
  const auto& call = *beyond;
  const auto sample = static_cast<std::size_t>(beyond - variant.calls.begin());
  const int alts = alleles - 1;
  return Error({path, positionOf(variant),
                "sample " + std::string(state.header->samples[sample]) + " calls allele " +
                    std::to_string(std::max(call.first, call.second)) + " in GT, but ALT " +
                    (alts == 0 ? std::string("lists no allele")
                               : "lists only " + std::to_string(alts) +
                                     (alts == 1 ? " allele" : " alleles"))});
}

// Every sample's call from the record's GT field into `variant.calls`;
// false when the record's genotypes cannot be unpacked.
bool decodeGenotypes(const ParseState& state, const std::string& path, Variant& variant) {
  bcf1_t* line = state.record;
  if (bcf_unpack(line, BCF_UN_FMT) < 0) return false;
  const bcf_fmt_t* gt = nullptr;
  if (state.gtDeclared) {
    for (int index = 0; index < line->n_fmt && gt == nullptr; ++index)
      if (line->d.fmt[index].id == state.gtId) gt = &line->d.fmt[index];
  }
  if (gt == nullptr || gt->p == nullptr)
    throw Error({path, positionOf(variant), "the variant has no GT field"});
  variant.calls.resize(static_cast<std::size_t>(bcf_hdr_nsamples(state.header)));
  int highest = kMissingAllele;
  switch (gt->type) {
    case BCF_BT_INT8:
      highest = decodeCalls<std::int8_t>(*gt, bcf_int8_missing, bcf_int8_vector_end, variant.calls);
      break;
    case BCF_BT_INT16:
      highest =
          decodeCalls<std::int16_t>(*gt, bcf_int16_missing, bcf_int16_vector_end, variant.calls);
      break;
    case BCF_BT_INT32:
      highest =
          decodeCalls<std::int32_t>(*gt, bcf_int32_missing, bcf_int32_vector_end, variant.calls);
      break;
    default:
      throw Error({path, positionOf(variant), "the variant's GT field is not made of integers"});
  }
  if (highest >= line->n_allele) throw alleleBeyondAlt(state, path, variant);
  return true;
}

// htslib's marks of keys a header does not declare.
constexpr int kUndeclaredMarks = BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF;

}  // namespace

ParseState parseStateOf(bcf_hdr_t* header, bcf1_t* record) {
  ParseState state;
  state.header = header;
  state.record = record;
  state.gtId = bcf_hdr_id2int(header, BCF_DT_ID, "GT");
  state.gtDeclared = bcf_hdr_idinfo_exists(header, BCF_HL_FMT, state.gtId) &&
                     bcf_hdr_id2type(header, BCF_HL_FMT, state.gtId) == BCF_HT_STR;
  return state;
}

bool fillSite(const bcf_hdr_t* header, bcf1_t* record, Variant& variant) {
  if (bcf_unpack(record, BCF_UN_STR) < 0) return false;
  variant.chrom = bcf_seqname_safe(header, record);
  variant.position = record->pos + 1;
  variant.id = record->d.id != nullptr ? record->d.id : ".";
  variant.alleles.assign(record->d.allele, record->d.allele + record->n_allele);
  return true;
}

bool fillVariant(const ParseState& state, const std::string& path, Variant& variant) {
  if (!fillSite(state.header, state.record, variant)) return false;
  // htslib stores POS 0 and below alike, as 0 here.
  if (variant.position < 1)
    throw Error({path, positionOf(variant), "POS is 0 or less; VCF positions start at 1"});
  return decodeGenotypes(state, path, variant);
}

UndeclaredKeys::UndeclaredKeys(htsFile* file, const bcf_hdr_t* header, std::string path)
    : path_(std::move(path)) {
  for (int contig = 0; contig < header->n[BCF_DT_CTG]; ++contig)
    declared_.insert(std::string("contig ") + header->id[BCF_DT_CTG][contig].key);
  for (int id = 0; id < header->n[BCF_DT_ID]; ++id) {
    const char* key = header->id[BCF_DT_ID][id].key;
    if (key == nullptr || header->id[BCF_DT_ID][id].val == nullptr) continue;
    for (const auto& [type, kind] :
         {std::pair{BCF_HL_INFO, "INFO/"}, std::pair{BCF_HL_FLT, "FILTER/"},
          std::pair{BCF_HL_FMT, "FORMAT/"}})
      if (bcf_hdr_idinfo_exists(header, type, id)) declared_.insert(kind + std::string(key));
  }
  // Only parsing VCF text adds keys to a header.
  if (hts_get_format(file)->format == vcf && hts_get_log_level() > HTS_LOG_ERROR) {
    savedLog_ = hts_get_log_level();
    restoreLog_ = true;
    hts_set_log_level(HTS_LOG_ERROR);
  }
}

UndeclaredKeys::~UndeclaredKeys() {
  if (restoreLog_) hts_set_log_level(savedLog_);
}

bool UndeclaredKeys::accept(ParseState& state) {
  if (state.record->errcode == 0) return true;
  if (!acceptMarked(state.header, state.record)) return false;
  // An undeclared GT is now in the header, as a String as GT must be.
  if (!state.gtDeclared) {
    const ParseState learned = parseStateOf(state.header, state.record);
    state.gtId = learned.gtId;
    state.gtDeclared = learned.gtDeclared;
  }
  return true;
}

bool UndeclaredKeys::acceptMarked(const bcf_hdr_t* header, bcf1_t* record) {
  if ((record->errcode & ~kUndeclaredMarks) != 0 || bcf_unpack(record, BCF_UN_ALL) < 0)
    return false;
  std::vector<std::string> undeclared;
  const auto check = [&](const char* kind, const char* name) {
    if (name == nullptr) return;
    std::string key = kind + std::string(name);
    if (!declared_.contains(key)) undeclared.push_back(std::move(key));
  };
  const auto nameOf = [&](int id) {
    return id >= 0 && id < header->n[BCF_DT_ID] ? header->id[BCF_DT_ID][id].key : nullptr;
  };
  if (record->rid >= 0 && record->rid < header->n[BCF_DT_CTG])
    check("contig ", header->id[BCF_DT_CTG][record->rid].key);
  for (int index = 0; index < record->d.n_flt; ++index)
    check("FILTER/", nameOf(record->d.flt[index]));
  for (int index = 0; index < record->n_info; ++index)
    check("INFO/", nameOf(record->d.info[index].key));
  for (int index = 0; index < record->n_fmt; ++index)
    check("FORMAT/", nameOf(record->d.fmt[index].id));
  record->errcode = 0;
  if (undeclared.empty()) return true;
  const std::lock_guard lock(mutex_);
  for (auto& key : undeclared) {
    if (!warned_.insert(key).second) continue;
    printWarning(program_invocation_short_name,
                 {path_, "", key + " is not declared in the header; read all the same"});
  }
  return true;
}

}  // namespace tagsnp::panel
