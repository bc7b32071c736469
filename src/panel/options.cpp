#include "panel/options.h"

#include <htslib/hts.h>

#include <CLI/CLI.hpp>

#include "shared/about.h"

namespace tagsnp::panel {

namespace {

// Parses a CHR:START-END option value into `target`; CLI11 reports the
// returned text as a usage error.
CLI::Option* addRegionOption(CLI::App& app, const std::string& flag, std::optional<Region>& target,
                             const std::string& help) {
  return app
      .add_option_function<std::string>(
          flag,
          [&target](const std::string& text) {
            target = parseRegion(text);
            if (!target)
              throw CLI::ValidationError("'" + text +
                                         "' is not a region CHR:START-END with 1 <= START <= END");
          },
          help)
      ->type_name("CHR:START-END");
}

}  // namespace

std::variant<PanelOptions, ExitStatus> parseOptions(int argc, const char* const* argv,
                                                    std::ostream& out, std::ostream& err) {
  PanelOptions options;
  std::string typesPath;
  CLI::App app{"Turns a phased VCF/BCF file into a people file and a names file for tagsnp.",
               kProgram};
  app.get_formatter()->column_width(36);
  app.set_version_flag("-V,--version", [] {
    return versionText(kProgram, {std::string("htslib ") + hts_version()});
  });
  app.add_option("vcf", options.vcfPath,
                 "VCF or BCF file, plain, gzip or bgzip ('-' for standard input)")
      ->required();
  app.add_option("-o,--output", options.outputPrefix,
                 "write PREFIX.people.txt, PREFIX.names.txt and, when labels are numbered, "
                 "PREFIX.legend.tsv")
      ->required()
      ->type_name("PREFIX");
  auto* types =
      app.add_option("--types", typesPath,
                     "tab-separated table: sample, type of its first haplotype, type of its second")
          ->type_name("FILE");
  auto* core = addRegionOption(app, "--core", options.core,
                               "type each haplotype by its alleles at the variants in this region; "
                               "those variants are not written as columns");
  types->excludes(core);
  addRegionOption(app, "--region", options.region,
                  "read only this region (the file needs an index)");
  app.add_option("--min-maf", options.minMaf,
                 "keep variants whose minor allele frequency is at least F")
      ->check(CLI::Range(0.0, 0.5))
      ->type_name("F")
      ->default_val(0.0);

  try {
    app.parse(argc, argv);
    if (types->count() == 0 && core->count() == 0)
      throw CLI::RequiredError("exactly one of --types and --core");
    if (options.core && options.region && !options.region->contains(*options.core)) {
      throw CLI::ValidationError("--core " + options.core->text() + " must lie inside --region " +
                                 options.region->text());
    }
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return ExitStatus::kOk;
  } catch (const CLI::CallForVersion&) {
    out << app.version() << '\n';
    return ExitStatus::kOk;
  } catch (const CLI::ParseError& error) {
    err << kProgram << ": error: " << error.what() << "\nRun with --help for more information.\n";
    return ExitStatus::kUsage;
  }
  if (types->count() > 0) options.typesPath = typesPath;
  return options;
}

}  // namespace tagsnp::panel
