// tagsnp-panel and tagsnp-type --vcf reading VCF and BCF input that is cut
// short, comes through a FIFO or a pipe, uses keys its header does not
// declare, or holds records and lines that cannot be used.
#include <gtest/gtest.h>
#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/vcf.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/panel_fixtures.h"
#include "cli/type_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using cli_test::exampleVcf;
using cli_test::fixture;
using cli_test::kPanel;
using cli_test::lastLine;
using cli_test::quoted;
using cli_test::readFile;
using cli_test::RunOptions;
using cli_test::RunResult;
using cli_test::ScratchDirectory;
using cli_test::writeFile;
using cli_test::type_fixtures::kType;
using Strings = std::vector<std::string>;
using namespace std::string_literals;

// `vcf` written as BGZF VCF (or BCF) to `target` with a block boundary
// after half of its records, and cut there: whole blocks and no end-of-file
// block, as a copy stopped part-way leaves it.
void writeCutBgzf(const std::string& vcf, const std::string& target, bool bcf) {
  // hts_open works out by itself whether `vcf` is text or compressed. An ASSERT here returns from
  // this helper alone, not from the calling test, which runs on with the failure recorded.
  htsFile* in = hts_open(vcf.c_str(), "r");
  ASSERT_NE(in, nullptr);
  bcf_hdr_t* header = bcf_hdr_read(in);
  std::vector<bcf1_t*> records;
  bcf1_t* record = bcf_init();
  // All records are held in memory because the half-way point needs their count. Each gets a
  // bcf1_t of its own, since the vector keeps the pointers and a reused one would leave every
  // entry on the same record. The last one allocated is never filled, so it is freed separately
  // after the loop.
  for (; bcf_read(in, header, record) == 0; record = bcf_init()) records.push_back(record);
  bcf_destroy(record);
  // "wb" writes BCF and "wz" VCF text, both in BGZF blocks, so out->fp.bgzf is valid either way.
  htsFile* out = hts_open(target.c_str(), bcf ? "wb" : "wz");
  ASSERT_EQ(bcf_hdr_write(out, header), 0);
  std::int64_t cut = 0;
  for (std::size_t index = 0; index < records.size(); ++index) {
    // With 5 records the cut comes before index 2, so two survive. With a single record it comes
    // before index 0 and only the header survives. With none this branch is not reached and `cut`
    // stays 0.
    if (index == records.size() / 2) {
      // Flushing ends the current block here, so the cut falls between two records and between two
      // blocks. Without it the records so far could still be in the buffer, and the offset read
      // next would be that of a block start before them.
      ASSERT_EQ(bgzf_flush(out->fp.bgzf), 0);
      // bgzf_tell gives a virtual offset: the block's place in the compressed file in the upper
      // bits, the place within the block in the lower 16. Shifting leaves the compressed size up
      // to the boundary, as 0x12340000 >> 16 is 0x1234, or 4660 bytes.
      cut = bgzf_tell(out->fp.bgzf) >> 16;
    }
    ASSERT_EQ(bcf_write(out, header, records[index]), 0);
    bcf_destroy(records[index]);
  }
  // Closing writes out the second half and the end-of-file block, so the file may be shortened
  // only after this.
  hts_close(out);
  bcf_hdr_destroy(header);
  hts_close(in);
  // A cut at 0 would leave an empty file, and the readers are expected to report that with a
  // different message.
  ASSERT_GT(cut, 0);
  std::filesystem::resize_file(target, static_cast<std::uintmax_t>(cut));
}

// A tool reading a VCF or BCF, with "INPUT" standing for the file.
struct VcfReader {
  std::string name;
  std::string program;
  Strings arguments;
  std::function<void(const ScratchDirectory&)> writeCut;  // writes "cut" there
  // Used only by the empty-pipe case, as the file grep searches in vain. It may be a name relative
  // to the scratch directory, as "samples.vcf" is.
  std::string vcf;                                        // what the cut is of
};

std::vector<VcfReader> vcfReaders() {
  using namespace cli_test::type_fixtures;
  const auto typeFiles = [](const ScratchDirectory& dir) {
    writeFile(dir / "people.txt", kPeople);
    writeFile(dir / "names.txt", kNames);
    writeFile(dir / "tagSNP.out", kReport);
    writeFile(dir / "samples.vcf", kVcf);
  };
  return {
      {"tagsnp-panel, VCF",
       kPanel,
       {"INPUT", "--core", "20:2000000-2002000", "-o", "p"},
       [](const ScratchDirectory& dir) { writeCutBgzf(exampleVcf(), dir / "cut", false); },
       exampleVcf()},
      {"tagsnp-panel, BCF",
       kPanel,
       {"INPUT", "--core", "20:2000000-2002000", "-o", "p"},
       [](const ScratchDirectory& dir) { writeCutBgzf(exampleVcf(), dir / "cut", true); },
       exampleVcf()},
      {"tagsnp-type --vcf",
       kType,
       {"people.txt", "names.txt", "--tags", "tagSNP.out", "--vcf", "INPUT"},
       [typeFiles](const ScratchDirectory& dir) {
         // This must come first: it writes samples.vcf, which the next line cuts. The lambda holds
         // typeFiles by value because it is called after vcfReaders() has returned.
         typeFiles(dir);
         writeCutBgzf(dir / "samples.vcf", dir / "cut", false);
       },
       "samples.vcf"},
  };
}

// Replaces only arguments that are exactly "INPUT", in a copy, so one reader can be run with
// several inputs.
Strings withInput(const Strings& arguments, const std::string& input) {
  Strings replaced = arguments;
  for (auto& argument : replaced)
    if (argument == "INPUT") argument = input;
  return replaced;
}

// Quotes each word so that the shell passes it on unchanged as one argument.
std::string shellWords(const std::string& program, const Strings& arguments) {
  std::string words = quoted(program);
  for (const auto& argument : arguments) words += " " + quoted(argument);
  return words;
}

// Every run is bounded, so that one that waits forever fails (124).
RunResult runScript(const ScratchDirectory& dir, const std::string& script) {
  // bash rather than sh, because the empty-pipe script uses process substitution, <(...).
  return dir.run("timeout", {"5", "bash", "-c", script});
}

// Crosses each reader with each way of feeding it, 3 x 4 = 12 runs. Each is expected to end with
// status 1 and a last line that names the input as it was given on the command line.
TEST(RobustVcfStreams, CutBgzfFifosAndEmptyPipesEndWithAMessage) {
  const std::string missingEnd =
      "the BGZF end-of-file block is missing, so the file is probably truncated";
  struct Way {
    std::string name;
    std::function<RunResult(const ScratchDirectory&, const VcfReader&)> run;
    std::string input;    // as messages name it
    std::string message;  // after "INPUT: "
  };
  const std::vector<Way> ways{
      {"a cut BGZF file piped in",
       [](const ScratchDirectory& dir, const VcfReader& reader) {
         return dir.run(reader.program, withInput(reader.arguments, "-"),
                        RunOptions{"timeout 5 ", dir / "cut"});
       },
       "-", missingEnd},
      {"a cut BGZF file through a FIFO with a writer",
       [](const ScratchDirectory& dir, const VcfReader& reader) {
         // Opening a FIFO for writing blocks until a reader opens it, so the writer runs in the
         // background under a timeout of its own. Its redirection is inside the inner sh, so that
         // the timeout covers the blocked open too. With exec the tool takes the place of bash,
         // and the status that comes back is the tool's own.
         return runScript(dir,
                          "mkfifo in.fifo; timeout 5 sh -c 'cat cut > in.fifo' & exec " +
                              shellWords(reader.program, withInput(reader.arguments, "in.fifo")));
       },
       "in.fifo", missingEnd},
      {"a FIFO that nothing writes to",
       [](const ScratchDirectory& dir, const VcfReader& reader) {
         // EXPECT and not ASSERT: ASSERT returns without a value, which does not compile in a
         // lambda that returns a RunResult.
         EXPECT_EQ(::mkfifo((dir / "in.fifo").c_str(), 0600), 0);
         // A plain blocking open would wait here for a writer that never comes. The timeout would
         // then end the run with 124, which fails the check for status 1.
         return dir.run(reader.program, withInput(reader.arguments, "in.fifo"),
                        RunOptions{"timeout 5 ", ""});
       },
       "in.fifo", "cannot open the VCF/BCF file: nothing is writing to this FIFO"},
      // The writer has finished by the time the tool opens the pipe.
      {"an empty pipe",
       [](const ScratchDirectory& dir, const VcfReader& reader) {
         // grep matches nothing, so the pipe carries no bytes, and the sleep gives it time to
         // exit. Descriptor 3 stays open across exec, which lets the tool open it as /dev/fd/3. No
         // writer is left then, as with the idle FIFO, yet the message expected is that the file
         // is empty.
         return runScript(dir,
                          "exec 3< <(grep nomatch " + quoted(reader.vcf) + "); sleep 0.2; exec " +
                              shellWords(reader.program, withInput(reader.arguments, "/dev/fd/3")));
       },
       "/dev/fd/3", "the file is empty"},
  };
  for (const auto& reader : vcfReaders()) {
    for (const auto& way : ways) {
      SCOPED_TRACE(reader.name + ", " + way.name);
      // A new directory for each run, since mkfifo fails where in.fifo already exists.
      ScratchDirectory dir;
      // Needed even for the ways that do not read "cut": for tagsnp-type it also writes the panel,
      // the names and the tags.
      reader.writeCut(dir);
      const RunResult result = way.run(dir, reader);
      EXPECT_EQ(result.status, 1) << result.err;
      const std::string program = std::filesystem::path(reader.program).filename().string();
      // rfind with position 0 tests for a prefix, so the line may go on after the message. Only
      // the last line is checked, which leaves room for warnings before it.
      EXPECT_EQ(
          lastLine(result.err).rfind(program + ": error: " + way.input + ": " + way.message, 0), 0u)
          << result.err;
    }
  }
}

TEST(RobustVcfStreams, TextInputsThroughAFifoThatNothingWritesToEndWithAMessage) {
  const auto vcf = fixture("mixed.vcf");
  const auto types = fixture("types_numeric.tsv");
  struct Case {
    Strings arguments;
    std::string what;  // the input as messages name it
  };
  // In each case the other inputs are ordinary files, so the FIFO is the only one that can block.
  const std::vector<Case> cases{
      {{vcf, "--types", "in.fifo"}, "types table"},
      {{vcf, "--types", types, "-S", "in.fifo"}, "samples file"},
      {{vcf, "--types", types, "-R", "in.fifo"}, "regions file"},
      {{vcf, "--cores-file", "in.fifo", "--flank", "10"}, "loci file"},
  };
  for (const auto& [arguments, what] : cases) {
    SCOPED_TRACE(what);
    ScratchDirectory dir;
    ASSERT_EQ(::mkfifo((dir / "in.fifo").c_str(), 0600), 0);
    Strings withOutput = arguments;
    withOutput.insert(withOutput.end(), {"-o", "p"});
    const RunResult result = dir.run(kPanel, withOutput, RunOptions{"timeout 5 ", ""});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(lastLine(result.err), "tagsnp-panel: error: in.fifo: cannot open the " + what +
                                        ": nothing is writing to this FIFO");
  }
}

// The records of the undeclared-keys fixture: a few using one key or more
// that the header may not declare, then enough to fill several batches, so
// that each parse worker's copy of the header meets some of those keys.
std::string undeclaredRecords() {
  std::string records =
      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\tS3\n"
      "1\t100\trs1\tA\tG\t.\tPASS\tDP=3\tGT\t0|1\t1|1\t0|0\n"
      "1\t200\trs2\tC\tT\t.\tq10\tDP=4;XX\tGT:AD\t0|1:1,2\t1|0:0,1\t0|0:2,0\n";
  // 600 records on contig 2, which no earlier record uses; DP and GT recur in each, so a warning
  // given per worker or per record would show up as a repeat. Position 1000 gets the second
  // genotype pattern and 1002, a multiple of 3, the first. Both patterns have three ALT alleles
  // among the six, so every site varies.
  for (int position = 1000; position < 1600; ++position)
    records += "2\t" + std::to_string(position) + "\t.\tA\tG\t.\t.\tDP=5\tGT\t" +
               (position % 3 == 0 ? "0|1\t1|1\t0|0\n" : "1|0\t0|0\t1|1\n");
  return records;
}

// A VCF as many are written: a fileformat line and nothing else declared.
const std::string kUndeclaredVcf = "##fileformat=VCFv4.2\n" + undeclaredRecords();
// The same records with every key declared.
const std::string kDeclaredVcf =
    "##fileformat=VCFv4.2\n"
    "##contig=<ID=1>\n"
    "##contig=<ID=2>\n"
    "##FILTER=<ID=q10,Description=\"Quality below 10\">\n"
    "##INFO=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">\n"
    "##INFO=<ID=XX,Number=0,Type=Flag,Description=\"Flag\">\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "##FORMAT=<ID=AD,Number=R,Type=Integer,Description=\"Depths\">\n" +
    undeclaredRecords();

// Each undeclared key warned of once, by `program`, for `file`.
void expectWarnedOnceEach(const std::string& err, const std::string& program,
                          const std::string& file) {
  // These are all the keys the records use, apart from PASS, which htslib defines in every header.
  for (const std::string key :
       {"contig 1", "contig 2", "INFO/DP", "INFO/XX", "FILTER/q10", "FORMAT/GT", "FORMAT/AD"}) {
    const std::string warning = program + ": warning: " + file + ": " + key +
                                " is not declared in the header; read all the same\n";
    const auto first = err.find(warning);
    EXPECT_NE(first, std::string::npos) << key << "\n" << err;
    // If the first search found nothing, first + 1 wraps round to 0 and this search fails as well,
    // so a missing warning is reported once and not also as a repeat.
    EXPECT_EQ(err.find(warning, first + 1), std::string::npos) << key << " twice\n" << err;
  }
}

TEST(RobustVcfHeaders, UndeclaredContigsAndKeysAreReadWithAWarningOnceEach) {
  ScratchDirectory dir;
  writeFile(dir / "undeclared.vcf", kUndeclaredVcf);
  writeFile(dir / "declared.vcf", kDeclaredVcf);
  const auto types = fixture("types_numeric.tsv");
  // A panel as of the declared file, on the caller's thread and parsed by
  // three workers.
  for (const std::string threads : {"1", "4"}) {
    SCOPED_TRACE(threads + " threads");
    // Both panels go into one directory under the prefixes d and u. Only the undeclared run goes
    // without -q, since its messages are the ones checked.
    const RunResult declared =
        dir.run(kPanel, {"declared.vcf", "--types", types, "--threads", threads, "-o", "d", "-q"});
    ASSERT_EQ(declared.status, 0) << declared.err;
    const RunResult undeclared =
        dir.run(kPanel, {"undeclared.vcf", "--types", types, "--threads", threads, "-o", "u"});
    ASSERT_EQ(undeclared.status, 0) << undeclared.err;
    expectWarnedOnceEach(undeclared.err, "tagsnp-panel", "undeclared.vcf");
    for (const std::string suffix : {".people.txt", ".names.txt", ".variants.tsv"})
      EXPECT_EQ(readFile(dir / ("u" + suffix)), readFile(dir / ("d" + suffix))) << suffix;
  }
  // The typer, as of the declared file.
  writeFile(dir / "people.txt", "1\tAC\n1\tAC\n2\tGT\n2\tGT\n");
  // The names follow the columns of people.txt: type 1 carries the REF alleles A and C of rs1 and
  // rs2, type 2 their ALTs G and T.
  writeFile(dir / "names.txt", "rs1\nrs2\n");
  writeFile(dir / "tags.txt", "rs1\nrs2\n");
  const auto type = [&](const std::string& vcf) {
    return dir.run(kType, {"people.txt", "names.txt", "--tags", "tags.txt", "--model", "consensus",
                           "--vcf", vcf});
  };
  const RunResult declared = type("declared.vcf");
  ASSERT_EQ(declared.status, 0) << declared.err;
  const RunResult undeclared = type("undeclared.vcf");
  ASSERT_EQ(undeclared.status, 0) << undeclared.err;
  expectWarnedOnceEach(undeclared.err, "tagsnp-type", "undeclared.vcf");
  // The declared run serves as the reference, so no calls are spelled out here.
  EXPECT_EQ(undeclared.out, declared.out);
}

TEST(RobustVcfHeaders, ExtractReadsUndeclaredContigsAndKeys) {
  ScratchDirectory dir;
  writeFile(dir / "undeclared.vcf", kUndeclaredVcf);
  writeFile(dir / "tags.txt", "rs1\nrs2\n");
  const RunResult result =
      dir.run(kPanel, {"undeclared.vcf", "--extract", "tags.txt", "-o", "tags.vcf.gz"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Both tags lie on contig 1, so the expected warning for contig 2 also shows that the records
  // after the last tag are read.
  expectWarnedOnceEach(result.err, "tagsnp-panel", "undeclared.vcf");
  EXPECT_NE(result.err.find("tagsnp-panel: 2 tag variants written to tags.vcf.gz"),
            std::string::npos)
      << result.err;
}

TEST(RobustVcfRecords, UnusableRecordsAndLinesNameWhereTheyAre) {
  const std::string header =
      "##fileformat=VCFv4.2\n"
      "##contig=<ID=1>\n"
      "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\tS3\n";
  const std::string good = "1\t100\trs1\tA\tG\t.\t.\t.\tGT\t0|1\t1|1\t0|0\n";
  const auto types = fixture("types_numeric.tsv");
  const auto vcf = fixture("mixed.vcf");
  struct Case {
    std::string name;
    std::string file;     // written into the directory
    std::string content;  // of `file`
    Strings arguments;
    std::string message;  // after "tagsnp-panel: error: "
  };
  // ALT "T" allows alleles 0 and 1, so a 2 is refused; ALT "." allows only 0, so a 1 is. A
  // negative POS is reported as 0, like POS 0 itself. The types table needs the s suffix, since a
  // plain literal would end at its NUL. The loci literal is split after \x01 because a hex escape
  // takes in every hex digit that follows, here the 1 of "1:100".
  const std::vector<Case> cases{
      {"an allele past ALT",
       "in.vcf",
       header + good + "1\t200\trs2\tC\tT\t.\t.\t.\tGT\t0|1\t2|0\t0|0\n",
       {"in.vcf", "--types", types},
       "in.vcf:1:200: sample S2 calls allele 2 in GT, but ALT lists only 1 allele"},
      {"an allele where ALT is empty",
       "in.vcf",
       header + good + "1\t200\trs2\tC\t.\t.\t.\t.\tGT\t0|0\t0|0\t0/1\n",
       {"in.vcf", "--types", types},
       "in.vcf:1:200: sample S3 calls allele 1 in GT, but ALT lists no allele"},
      {"POS 0",
       "in.vcf",
       header + "1\t0\trs0\tA\tG\t.\t.\t.\tGT\t0|1\t1|1\t0|0\n" + good,
       {"in.vcf", "--types", types},
       "in.vcf:1:0: POS is 0 or less; VCF positions start at 1"},
      {"a negative POS",
       "in.vcf",
       header + good + "1\t-5\trs0\tA\tG\t.\t.\t.\tGT\t0|1\t1|1\t0|0\n",
       {"in.vcf", "--types", types},
       "in.vcf:1:0: POS is 0 or less; VCF positions start at 1"},
      {"a NUL in a types label",
       "types.tsv",
       "S1\t0101\t0201\nS2\t03\0x\t0101\nS3\t0201\t0201\n"s,
       {vcf, "--types", "types.tsv"},
       "types.tsv:2: the line holds a NUL byte"},
      {"a control character opening a loci file",
       "loci.txt",
       "\x01"
       "1:100-200 A\n",
       {vcf, "--cores-file", "loci.txt", "--flank", "10"},
       "loci.txt:1: the line holds a control character (byte 0x01)"},
  };
  for (const auto& [name, file, content, arguments, message] : cases) {
    SCOPED_TRACE(name);
    ScratchDirectory dir;
    writeFile(dir / file, content);
    Strings withOutput = arguments;
    withOutput.insert(withOutput.end(), {"-o", "p"});
    const RunResult result = dir.run(kPanel, withOutput);
    EXPECT_EQ(result.status, 1) << result.err;
    // The whole line is compared, not just a prefix, so the place named and the wording must both
    // match exactly.
    EXPECT_EQ(lastLine(result.err), "tagsnp-panel: error: " + message);
  }
}

}  // namespace
