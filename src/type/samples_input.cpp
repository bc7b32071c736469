/*
 * Reads the samples to be typed and reduces them to one character or genotype per tag, written the
 * way the panel writes its columns so that the two can be compared directly. Haplotype files are
 * indexed by column, while VCF records are streamed and assigned to tags by a matcher, with their
 * alleles translated on the way. A separate reader ties each row of a people file to its sample
 * and haplotype number. All of them throw an Error naming the place of a bad entry.
 */
#include "type/samples_input.h"

#include <algorithm>
#include <cctype>

#include "io.h"
#include "panel/allele_code.h"
#include "panel/vcf_source.h"
#include "shared/text_fields.h"
#include "shared/alleles.h"
#include "shared/diagnostics.h"
#include "shared/panel_files.h"

namespace tagsnp::type {
namespace {

// Written for a record's allele that the panel's column does not have; no
// column holds it.
constexpr char kNotInPanel = '\0';

// Whether two alleles are the same sequence; bases match in either case.
bool sameAllele(std::string_view x, std::string_view y) {
  // Alleles of different length do not match. The casts are needed because std::toupper is
  // undefined for negative char values.
  return std::ranges::equal(x, y, [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
  });
}

// An allele as messages name it: a long one cut short.
std::string alleleText(std::string_view allele) {
  // An allele of 20 characters is shown whole; one of 21 is cut to 20 and gets "...".
  constexpr std::size_t kShown = 20;
  return allele.size() <= kShown ? std::string(allele)
                                 : std::string(allele.substr(0, kShown)) + "...";
}

// The panel's character for each of a record's alleles, by the record's
// index: that of the panel's allele with the same sequence, kNotInPanel
// where the panel has none.
std::vector<char> panelCharacters(std::span<const std::string> recordAlleles,
                                  std::span<const std::string> panelAlleles) {
  // The character comes from the allele's position in the panel's list, not in the record's. For
  // panel alleles A, AT and a record listing A, AC, AT, the result is the panel's character for A,
  // then kNotInPanel, then the panel's character for AT. Panel alleles beyond kMaxAlleles are
  // ignored, so a record's allele equal to one of those also counts as not in the panel.
  const auto known = panelAlleles.first(std::min(panelAlleles.size(), panel::kMaxAlleles));
  const panel::AlleleCode code(known);
  std::vector<char> characters;
  for (const std::string& allele : recordAlleles) {
    const auto found = std::ranges::find_if(
        known, [&](const std::string& panelAllele) { return sameAllele(allele, panelAllele); });
    characters.push_back(found == known.end()
                             ? kNotInPanel
                             : code.character(static_cast<int>(found - known.begin())));
  }
  return characters;
}

}  // namespace

HaplotypeSamples readHaplotypeSamples(const InputFile& file, std::size_t columnCount,
                                      std::span<const int> tags) {
  PeopleTable rows;
  RunCounts counts;
  readFile(file, rows, counts);
  // readFile lays the rows out by type key; the typer keeps file order.
  std::ranges::sort(rows, {}, &PersonRecord::line);
  HaplotypeSamples samples;
  for (const PersonRecord& row : rows) {
    const std::string_view haplotype = withoutCarriageReturn(row.haplotype);
    // The indexing by tag below has no bounds check of its own. It relies on this equal length and
    // on tags lying below columnCount.
    if (haplotype.size() != columnCount)
      throw Error(atLine(file.path, row.line,
                         "the haplotype has " + std::to_string(haplotype.size()) +
                             " alleles, but the panel has " + std::to_string(columnCount) +
                             " SNP columns"));
    std::string alleles;
    // Characters follow the order of `tags`, not of the columns: tags 4 and 0 on "ACGTT" give
    // "TA".
    for (int tag : tags) alleles += haplotype[static_cast<std::size_t>(tag)];
    samples.names.push_back(std::to_string(row.line));
    samples.alleles.push_back(std::move(alleles));
    samples.labels.push_back(row.typeKey);
  }
  return samples;
}

// Makes a single pass over the file. Each record may serve several tags, and its alleles are
// translated once per tag before all samples' calls are stored.
DiploidSamples readDiploidSamples(const std::string& path,
                                  std::span<const std::string_view> tagNames,
                                  panel::VariantMatcher& matcher,
                                  std::span<const std::vector<std::string>> panelAlleles) {
  panel::VcfSource vcf(path);
  DiploidSamples samples;
  samples.names = vcf.samples();
  // The whole table of samples by tags is allocated here, so a tag that no record fills keeps its
  // initial genotypes.
  samples.genotypes.assign(samples.names.size(), std::vector<Genotype>(tagNames.size()));
  // Holds the position of the record a tag was found at. Empty means not found yet, which serves
  // both the duplicate check and the tagsNotFound list.
  std::vector<std::string> seenAt(tagNames.size());
  panel::Variant variant;
  while (vcf.next(variant))
    for (const std::size_t tag :
         matcher.next(variant.chrom, variant.position, variant.id, variant.alleles)) {
    const std::string position = variant.chrom + ":" + std::to_string(variant.position);
    if (!seenAt[tag].empty())
      throw Error({path, position,
                   "tag SNP " + std::string(tagNames[tag]) + " is named again (first at " +
                       seenAt[tag] + ")"});
    seenAt[tag] = position;
    // By the record's allele index: the character the panel writes for it.
    std::vector<char> characters;
    // The outer test comes first because panelAlleles may have no entries at all, in which case
    // indexing it would be out of range.
    if (!panelAlleles.empty() && !panelAlleles[tag].empty()) {
      characters = panelCharacters(variant.alleles, panelAlleles[tag]);
    } else {
      // The tag keeps its initial genotypes when its record has too many alleles. It still counts
      // as found, since seenAt is already set.
      if (variant.alleles.size() > panel::kMaxAlleles) continue;
      const panel::AlleleCode code(variant.alleles);
      if (!code.writesBases()) samples.tagsReadByIndex.push_back(tag);
      characters.assign(
          code.characters().begin(),
          code.characters().begin() + static_cast<std::ptrdiff_t>(code.alleleCount()));
    }
    // Translates one allele index of a call. A negative index, or one beyond the record's alleles,
    // becomes the mask character.
    const auto characterOf = [&](int allele, std::size_t sample) {
      if (allele < 0 || static_cast<std::size_t>(allele) >= characters.size())
        return kMaskCharacter;
      const char character = characters[static_cast<std::size_t>(allele)];
      // This value comes only from panelCharacters, so panelAlleles has an entry for the tag and
      // can be listed in the message.
      if (character == kNotInPanel) {
        std::string known;
        for (const std::string& panelAllele : panelAlleles[tag])
          known += (known.empty() ? "" : ", ") + alleleText(panelAllele);
        throw Error({path, position,
                     "sample " + samples.names[sample] + " carries allele '" +
                         alleleText(variant.alleles[static_cast<std::size_t>(allele)]) +
                         "' of tag SNP " + std::string(tagNames[tag]) +
                         ", which the panel does not have there (it has " + known + ")"});
      }
      return character;
    };
    for (std::size_t sample = 0; sample < samples.names.size(); ++sample) {
      const panel::GenotypeCall& call = variant.calls[sample];
      // A call of fewer than two alleles passes only when its allele is missing. A haploid 1 or a
      // triploid 0/1/1 throws.
      const bool missing = call.ploidy <= 1 && call.first == panel::kMissingAllele;
      if (call.ploidy != 2 && !missing)
        throw Error({path, position,
                     "sample " + samples.names[sample] + " has a call of " +
                         std::to_string(call.ploidy) +
                         " alleles; only diploid genotypes are supported"});
      // With record alleles A and G written as bases, the call 0/1 is stored as the pair A, G.
      samples.genotypes[sample][tag] = {characterOf(call.first, sample),
                                        characterOf(call.second, sample)};
    }
    }
  for (std::size_t tag = 0; tag < tagNames.size(); ++tag)
    if (seenAt[tag].empty()) samples.tagsNotFound.push_back(tag);
  return samples;
}

std::vector<HaplotypeOrigin> readHaplotypeOrigins(const InputFile& file,
                                                  std::span<const PersonRecord> rows) {
  const std::vector<std::string_view> lines = readFile1(file);
  if (lines.empty() || withoutCarriageReturn(lines[0]) != kSamplesHeader)
    throw Error(atLine(file.path, 1, "expected the header 'sample<TAB>haplotype'"));
  std::vector<HaplotypeOrigin> origins;
  for (const PersonRecord& row : rows) {
    if (row.line >= lines.size())
      throw Error(atLine(file.path, lines.size(),
                         "no row for line " + std::to_string(row.line) + " of the people file"));
    const std::string_view text = withoutCarriageReturn(lines[row.line]);
    const std::size_t tab = text.find('\t');
    // A row without a tab gives an empty copy and is refused below, as is one with a third field,
    // because everything after the first tab must be exactly 1 or 2.
    const std::string_view copy = tab == std::string_view::npos ? "" : text.substr(tab + 1);
    if (tab == 0 || (copy != "1" && copy != "2"))
      throw Error(atLine(file.path, row.line + 1,
                         "expected a sample name, a tab and its haplotype 1 or 2"));
    origins.push_back({std::string(text.substr(0, tab)), copy == "1" ? 1 : 2});
  }
  return origins;
}

}  // namespace tagsnp::type
