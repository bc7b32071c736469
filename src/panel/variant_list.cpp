/*
 * Stores the variants of a panel's columns as one shared text and parallel arrays, and turns them
 * back into names and table rows. addVariant() appends to all arrays but the frequencies, which
 * keepVariants() supplies while it drops unwanted variants in place. nameUniquely() comes after
 * that, because the renamed entries refer to variants by index and keepVariants() does not shift
 * them. Rows can be written once both have run.
 */
#include "panel/variant_list.h"

#include <algorithm>
#include <charconv>

#include "panel/index_table.h"

namespace tagsnp::panel {

namespace {

// The ID, REF and ALT of variant `index`, from its part of the text.
struct Fields {
  std::string_view id;
  std::string_view ref;
  std::string_view alt;
};

Fields fieldsOf(const VariantList& list, std::size_t index) {
  // A part starts where the one before ends: after "rs1\tA\tC" of 7 characters, ends[0] is 7 and
  // variant 1 starts at 7.
  const std::size_t start = index == 0 ? 0 : list.ends[index - 1];
  const std::string_view text(list.text.data() + start, list.ends[index] - start);
  const std::size_t first = text.find('\t');
  const std::size_t second = text.find('\t', first + 1);
  return {text.substr(0, first), text.substr(first + 1, second - first - 1),
          text.substr(second + 1)};
}

std::string positionalName(const VariantList& list, std::size_t index) {
  const Fields fields = fieldsOf(list, index);
  std::string name = list.chromosomes[list.chromosome[index]];
  name += ':';
  name += std::to_string(list.positions[index]);
  for (const std::string_view part : {fields.ref, fields.alt}) {
    name += ':';
    name += part;
  }
  return name;
}

}  // namespace

void addVariant(VariantList& list, const Variant& variant) {
  // Records come chromosome by chromosome: look the name up only when it changes.
  if (list.chromosome.empty() || list.chromosomes[list.chromosome.back()] != variant.chrom) {
    // A chromosome that comes back after another one is found here again, so its name is not
    // stored twice.
    const auto found = std::find(list.chromosomes.begin(), list.chromosomes.end(), variant.chrom);
    const auto index = static_cast<std::size_t>(found - list.chromosomes.begin());
    if (index == list.chromosomes.size()) list.chromosomes.push_back(variant.chrom);
    list.chromosome.push_back(static_cast<std::uint32_t>(index));
  } else {
    list.chromosome.push_back(list.chromosome.back());
  }
  // ID, REF and ALT as describe() gives them.
  list.text += variant.id;
  list.text += '\t';
  list.text += variant.alleles.empty() ? std::string_view(".") : variant.alleles.front();
  list.text += '\t';
  // Without an ALT the field is ".", so the part still has its two tabs and three fields.
  if (variant.alleles.size() < 2) list.text += '.';
  for (std::size_t index = 1; index < variant.alleles.size(); ++index) {
    if (index > 1) list.text += ',';
    list.text += variant.alleles[index];
  }
  list.ends.push_back(list.text.size());
  list.positions.push_back(variant.position);
  list.classes.push_back(classify(variant.alleles));
}

void keepVariants(VariantList& list, const std::vector<bool>& kept,
                  std::vector<double> frequencies) {
  // Entries move down within the same arrays. As next never exceeds index, a write cannot hit an
  // entry still to be read. With kept = {no, yes, yes} and ends = {7, 14, 21}, variant 1 moves to
  // text 0-7 and variant 2 to 7-14, leaving ends = {7, 14}.
  std::size_t next = 0;  // variants kept so far
  std::size_t textEnd = 0;
  std::size_t start = 0;  // of the current variant's text
  for (std::size_t index = 0; index < kept.size(); ++index) {
    const std::size_t end = list.ends[index];
    if (kept[index]) {
      // Down the text, never over what is still to be read.
      std::copy(list.text.begin() + static_cast<std::ptrdiff_t>(start),
                list.text.begin() + static_cast<std::ptrdiff_t>(end),
                list.text.begin() + static_cast<std::ptrdiff_t>(textEnd));
      textEnd += end - start;
      list.ends[next] = textEnd;
      list.chromosome[next] = list.chromosome[index];
      list.positions[next] = list.positions[index];
      list.classes[next] = list.classes[index];
      frequencies[next] = frequencies[index];
      ++next;
    }
    // The start is carried along in a variable because ends[index] may already hold a new,
    // compacted value.
    start = end;
  }
  list.text.resize(textEnd);
  list.ends.resize(next);
  list.chromosome.resize(next);
  list.positions.resize(next);
  list.classes.resize(next);
  frequencies.resize(next);
  list.frequencies = std::move(frequencies);
}

// An ID that one variant alone has becomes its name; a missing or shared ID gives way to
// CHROM:POS:REF:ALT. If an earlier variant has taken the name, _2, _3 and so on are tried. Two
// records "rs1" at 1:5 A>C thus become 1:5:A:C and 1:5:A:C_2.
void nameUniquely(VariantList& list) {
  const std::size_t count = variantCount(list);
  list.renamed.clear();
  // Which IDs more than one variant has.
  std::vector<bool> sharedId(count, false);
  bool everyIdOwn = true;  // every variant has an ID no other has
  {
    IndexTable ids(count,
                   [&list](std::size_t index) { return fieldsOf(list, index).id; });
    for (std::size_t index = 0; index < count; ++index) {
      const std::string_view id = fieldsOf(list, index).id;
      if (id == ".") {
        everyIdOwn = false;
        continue;
      }
      const std::size_t first = ids.find(id);
      if (first == ids.kAbsent) {
        ids.insert(index, id);
      } else {
        // The table holds the first variant with the ID, so a third one finds that same entry and
        // all three end up marked.
        sharedId[first] = sharedId[index] = true;
        everyIdOwn = false;
      }
    }
  }
  // Then every name is its ID, and they are distinct already.
  if (everyIdOwn) return;
  // The names given so far: those of the variants before the current one.
  IndexTable taken(count, [&list](std::size_t index) { return nameOf(list, index); });
  std::string candidate;
  for (std::size_t index = 0; index < count; ++index) {
    const std::string_view id = fieldsOf(list, index).id;
    std::string name = id != "." && !sharedId[index] ? std::string(id) : positionalName(list, index);
    // Even an unshared ID can be taken: a variant whose ID is 1:5:A:C may follow one without an ID
    // that was given that name.
    if (taken.find(name) != taken.kAbsent) {
      std::size_t copy = 2;
      do candidate = name + "_" + std::to_string(copy++);
      while (taken.find(candidate) != taken.kAbsent);
      name = candidate;
    }
    // Going by increasing index keeps the list sorted for the binary search in nameOf(). The entry
    // must be in place before the insert below, which reads the name through nameOf().
    if (name != id) list.renamed.emplace_back(index, std::move(name));
    taken.insert(index, nameOf(list, index));
  }
}

// The view points into the list and must not be kept across changes to it.
std::string_view nameOf(const VariantList& list, std::size_t index) {
  const auto found = std::lower_bound(
      list.renamed.begin(), list.renamed.end(), index,
      [](const std::pair<std::size_t, std::string>& entry, std::size_t at) { return entry.first < at; });
  if (found != list.renamed.end() && found->first == index) return found->second;
  return fieldsOf(list, index).id;
}

void appendVariantRow(std::string& text, const VariantList& list, std::size_t index) {
  const Fields fields = fieldsOf(list, index);
  // What "%.4f" prints, without printf's cost for every column.
  char frequency[32];
  // to_chars writes no terminating zero, so the field's length comes from written.ptr; 0.25 gives
  // the six characters 0.2500.
  const auto written = std::to_chars(frequency, frequency + sizeof frequency,
                                     list.frequencies[index], std::chars_format::fixed, 4);
  for (const std::string_view field :
       {nameOf(list, index), fields.id, std::string_view(list.chromosomes[list.chromosome[index]])}) {
    text += field;
    text += '\t';
  }
  text += std::to_string(list.positions[index]);
  for (const std::string_view field : {fields.ref, fields.alt, std::string_view(frequency, written.ptr)}) {
    text += '\t';
    text += field;
  }
  text += '\t';
  text += className(list.classes[index]);
  text += '\n';
}

}  // namespace tagsnp::panel
