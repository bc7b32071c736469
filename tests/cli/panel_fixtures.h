// The VCF and types-table fixtures of the tagsnp-panel tests, in data/, and
// the helpers those tests share.
#pragma once

#include <htslib/vcf.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace cli_test {

inline const std::string kPanel = PANEL_PROGRAM;

inline std::string fixture(const std::string& name) {
  return std::string(PANEL_FIXTURES) + "/" + name;
}

// examples/chr20.vcf: 60 samples, 159 variants of 20:1,995,000-2,010,000.
inline std::string exampleVcf() { return std::string(PANEL_EXAMPLES) + "/chr20.vcf"; }

inline std::string lines(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += item + "\n";
  return text;
}

// htslib may print details of a read error before the tool's own line.
inline std::string lastLine(const std::string& text) {
  const auto end = text.ends_with('\n') ? text.size() - 1 : text.size();
  const auto start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1));
}

// A BCF copy of `vcf` with a .csi index, written through htslib.
inline void writeIndexedBcf(const std::string& vcf, const std::string& bcf) {
  htsFile* in = hts_open(vcf.c_str(), "r");
  ASSERT_NE(in, nullptr);
  bcf_hdr_t* header = bcf_hdr_read(in);
  htsFile* out = hts_open(bcf.c_str(), "wb");
  ASSERT_EQ(bcf_hdr_write(out, header), 0);
  bcf1_t* record = bcf_init();
  while (bcf_read(in, header, record) == 0) ASSERT_EQ(bcf_write(out, header, record), 0);
  bcf_destroy(record);
  hts_close(out);
  bcf_hdr_destroy(header);
  hts_close(in);
  ASSERT_EQ(bcf_index_build(bcf.c_str(), 14), 0);
}

inline bool haveBgzipAndTabix() {
  return programFound(BGZIP_PROGRAM) && programFound(TABIX_PROGRAM);
}

// A bgzip copy of `vcf` in `directory`, tabix-indexed when `index` is set.
inline std::string bgzipCopy(const ScratchDirectory& directory, const std::string& vcf,
                             const std::string& name, bool index) {
  const auto target = directory / name;
  EXPECT_EQ(
      std::system((quoted(BGZIP_PROGRAM) + " -c " + quoted(vcf) + " > " + quoted(target)).c_str()),
      0);
  if (index) {
    EXPECT_EQ(std::system((quoted(TABIX_PROGRAM) + " -p vcf " + quoted(target)).c_str()), 0);
  }
  return target;
}

}  // namespace cli_test
