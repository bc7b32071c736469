// The --types table: for each sample, the types of its two haplotypes.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace tagsnp::panel {

struct SampleTypes {
  std::string sample;
  std::string first;   // type of the first haplotype
  std::string second;  // type of the second haplotype
  std::size_t line = 0;
};

struct TypesTable {
  std::string path;
  std::vector<SampleTypes> rows;                       // in file order
  std::unordered_map<std::string, std::size_t> rowOf;  // sample -> index into rows
};

// Reads SAMPLE<TAB>FIRST<TAB>SECOND lines (plain, gzip or bgzip); lines
// starting with '#' and empty lines are skipped, a trailing carriage return
// is ignored. Throws Error naming the line for a malformed line, one holding
// a NUL byte or a sample listed twice.
TypesTable readTypesTable(const std::string& path);

// Throws Error naming the first sample of the table (and its line)
// that the VCF does not have.
void requireSamplesPresent(const TypesTable& table, const std::vector<std::string>& vcfSamples,
                           const std::string& vcfPath);

}  // namespace tagsnp::panel
