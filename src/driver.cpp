// tagsnp: chooses tag SNPs that tell the types of a haplotype panel apart.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <new>

#include "pipeline.h"

namespace {

constexpr const char* kUsage = "usage: tagsnp [OPTIONS] PEOPLE NAMES";
constexpr const char* kReportPath = "tagSNP.out";

// Loads one input; a file that cannot be read is reported and left out.
std::optional<tagsnp::InputFile> loadInput(const std::string& path) {
  std::string reason;
  auto file = tagsnp::loadFile(path, reason);
  if (!file) {
    std::fputs("File could not be opened\n", stdout);
    std::fflush(stdout);
    std::cerr << "tagsnp: warning: " << path << ": " << reason << "\n";
  }
  return file;
}

int run(const std::string& peoplePath, const std::string& namesPath) {
  auto people = loadInput(peoplePath);
  auto names = loadInput(namesPath);
  tagsnp::RunTables tables;
  tagsnp::runStages(people ? &*people : nullptr, names ? &*names : nullptr, tables);
  for (const auto& warning : tables.warnings)
    std::cerr << tagsnp::formatDiagnostic("warning", warning) << "\n";
  if (tables.counts.typeNum == 0)
    std::cerr << "tagsnp: warning: no type has two or more members, so no tag SNP is chosen\n";
  std::string report = tagsnp::writeFile(tables.snpNames, tables.tagNum, tables.snpTable);
  tagsnp::replaceFile(kReportPath, report);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Chooses tag SNPs that tell the types of a haplotype panel apart and writes "
               "their names to tagSNP.out."};
  std::string peoplePath;
  std::string namesPath;
  std::vector<std::string> ignored;
  app.add_option("PEOPLE", peoplePath, "people file: type label, tab, haplotype per line")
      ->required();
  app.add_option("NAMES", namesPath, "SNP names file: one name per line, in column order")
      ->required();
  app.add_option("IGNORED", ignored, "further paths are ignored")->group("");
  app.set_version_flag("-V,--version", TAGSNP_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "tagsnp: error: " << e.what() << "\n" << kUsage << "\n";
    return 2;
  }
  try {
    return run(peoplePath, namesPath);
  } catch (const tagsnp::InputError& e) {
    std::cerr << tagsnp::formatDiagnostic("error", e.diagnostic) << "\n";
  } catch (const tagsnp::RunError& e) {
    std::cerr << "tagsnp: error: " << e.what() << "\n";
  } catch (const std::bad_alloc&) {
    std::cerr << "tagsnp: error: out of memory\n";
  }
  return 1;
}
