#include "panel/vcf_record.h"

#include <bit>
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
// missing one as bcf_get_genotypes gives it.
template <typename Raw>
void decodeCalls(const bcf_fmt_t& gt, Raw missing, Raw vectorEnd,
                 std::vector<GenotypeCall>& calls) {
  const std::uint8_t* data = gt.p;
  const auto widened = [&](Raw raw) { return raw == missing ? bcf_int32_missing : raw; };
  if (gt.n == 2) {
    // Diploid files, nearly all of them: two values a sample.
    for (auto& call : calls) {
      Raw raw[2];
      std::memcpy(raw, data, sizeof raw);
      const int ploidy = raw[0] == vectorEnd ? 0 : raw[1] == vectorEnd ? 1 : 2;
      setCall(call, {widened(raw[0]), ploidy == 2 ? widened(raw[1]) : 0}, ploidy);
      data += gt.size;
    }
    return;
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
    data += gt.size;
  }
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
  switch (gt->type) {
    case BCF_BT_INT8:
      decodeCalls<std::int8_t>(*gt, bcf_int8_missing, bcf_int8_vector_end, variant.calls);
      return true;
    case BCF_BT_INT16:
      decodeCalls<std::int16_t>(*gt, bcf_int16_missing, bcf_int16_vector_end, variant.calls);
      return true;
    case BCF_BT_INT32:
      decodeCalls<std::int32_t>(*gt, bcf_int32_missing, bcf_int32_vector_end, variant.calls);
      return true;
    default:
      throw Error({path, positionOf(variant), "the variant's GT field is not made of integers"});
  }
}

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
  return fillSite(state.header, state.record, variant) && decodeGenotypes(state, path, variant);
}

}  // namespace tagsnp::panel
