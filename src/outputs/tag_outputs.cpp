/*
 * Settles which variants table a run uses, loads it as places and writes the tag outputs that were
 * given a path. The functions are meant to run in that order with the same paths: the table found
 * by the first is read by placesFor, whose result writeTagOutputs takes.
 */
#include "outputs/tag_outputs.h"

#include <filesystem>

#include "outputs/html_page.h"
#include "outputs/tag_tables.h"
#include "outputs/variants_file.h"

namespace tagsnp {
namespace {

// Pairs the HTML page lists by name.
constexpr std::size_t kWeakPairsShown = 50;

}  // namespace

std::optional<std::string> variantsPathFor(const TagOutputPaths& paths,
                                           const std::string& namesPath) {
  // An explicit path is returned without looking at the disk, so a mistyped one is not silently
  // replaced by the sibling.
  if (!paths.variants.empty()) return paths.variants;
  // A sibling is always read: one that does not fit the names file shows
  // the panel's files are from different runs.
  auto sibling = siblingVariantsPath(namesPath);
  std::error_code error;
  // With the error_code argument a failed lookup yields false instead of throwing, so such a
  // sibling counts as absent.
  if (sibling && std::filesystem::is_regular_file(*sibling, error)) return sibling;
  return std::nullopt;
}

std::optional<std::vector<VariantPlace>> placesFor(const TagOutputPaths& paths,
                                                   const InputFile* variants,
                                                   const RunTables& tables,
                                                   const std::string& namesPath) {
  if (!paths.bed.empty() && variants == nullptr)
    throw Error(
        "--bed needs a variants table: give --variants FILE (tagsnp-panel writes "
        "PREFIX.variants.tsv beside PREFIX.names.txt)");
  if (variants == nullptr) return std::nullopt;
  return readVariantsTable(*variants, tables.snpNames, namesPath);
}

void writeTagOutputs(const TagOutputPaths& paths, const RunTables& tables,
                     const std::optional<std::vector<VariantPlace>>& places,
                     const PageSources& sources, const StartOutput& start) {
  // Leaves before the census, which visits every pair of types.
  if (paths.tags.empty() && paths.list.empty() && paths.bed.empty() && paths.html.empty()) return;
  const TagCensus census = tagCensus(tables, kWeakPairsShown);
  if (!paths.tags.empty())
    start(paths.tags, "--tags").write(tagTable(tables, census, places ? &*places : nullptr));
  if (!paths.list.empty()) start(paths.list, "--list").write(tagList(tables, census));
  // The places are dereferenced unchecked: placesFor has already thrown when a BED path is set
  // without a table.
  if (!paths.bed.empty()) start(paths.bed, "--bed").write(tagBed(tables, census, *places));
  if (!paths.html.empty())
    start(paths.html, "--html").write(htmlPage(tables, census, places, sources));
}

}  // namespace tagsnp
