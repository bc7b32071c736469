#include "type/panel_model.h"

#include <string>

namespace tagsnp::type {

void runTypeStages(const InputFile& people, const InputFile& names, double minAgreement,
              RunTables& tables) {
  tables.minAgreement = minAgreement;
  runStages(people, names, tables);
}

TypeModel modelAt(const RunTables& tables, std::span<const int> tags) {
  TypeModel model;
  for (std::size_t t = 0; t < tables.counts.typeNum; ++t) {
    const PersonRecord& type = tables.castTable.rows[t];
    // The typing table joins candidates with ',' and diplotypes with '/':
    // a label holding either is written as its number, which names the
    // type alike.
    const bool clashes = type.typeLabel.find_first_of(",/") != std::string_view::npos;
    model.labels.push_back(clashes ? std::to_string(type.typeKey) : std::string(type.typeLabel));
    model.keys.push_back(type.typeKey);
    model.members.push_back(type.memberCount);
    std::string consensus;
    for (int tag : tags) consensus += type.haplotype[static_cast<std::size_t>(tag)];
    model.consensus.push_back(std::move(consensus));
  }
  return model;
}

}  // namespace tagsnp::type
