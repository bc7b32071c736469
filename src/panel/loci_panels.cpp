/*
 * Sweeps the sorted variants once across the windows of all loci. add() changes chromosome when
 * needed, lets open() close the windows passed and open those reached, then feeds the variant to
 * each open locus's builder. A locus ends in close(), with a panel or a skip reason, and waits in
 * done_ until takeDone() or finish() hands it over. Results thus come in the order windows are
 * passed, not in that of the loci file.
 */
#include "panel/loci_panels.h"

#include <algorithm>
#include <utility>

#include "shared/diagnostics.h"

namespace tagsnp::panel {

namespace {

std::string positionOf(const std::string& chrom, std::int64_t position) {
  return chrom + ":" + std::to_string(position);
}

}  // namespace

LociBuilder::LociBuilder(const std::vector<Locus>& loci, const std::vector<std::string>& samples,
                         PanelSettings settings)
    : loci_(loci), samples_(samples), settings_(std::move(settings)) {
  for (std::size_t index = 0; index < loci.size(); ++index) {
    windows_.push_back(loci[index].window());
    lociOn_[loci[index].core.chrom].push_back(index);
  }
  for (auto& [chrom, indices] : lociOn_) {
    // Start order lets nextWaiting_ move forward only; the stable sort keeps the loci file's order
    // among equal starts.
    std::stable_sort(indices.begin(), indices.end(), [this](std::size_t a, std::size_t b) {
      return windows_[a].start < windows_[b].start;
    });
  }
  builders_.resize(loci.size());
  closed_.assign(loci.size(), false);
}

void LociBuilder::enterChromosome(const Variant& variant) {
  if (waiting_ != nullptr) leaveChromosome();
  if (chromosomesLeft_.contains(variant.chrom)) {
    throw Error({settings_.vcfPath, positionOf(variant.chrom, variant.position),
                 "chromosome " + variant.chrom + " comes again after " + chrom_ +
                     "; --cores-file reads every locus in one pass and needs the file sorted "
                     "(bcftools sort)"});
  }
  static const std::vector<std::size_t> kNoLoci;
  const auto found = lociOn_.find(variant.chrom);
  // waiting_ is set even on a chromosome without loci, because null means that no chromosome is
  // being read.
  waiting_ = found == lociOn_.end() ? &kNoLoci : &found->second;
  nextWaiting_ = 0;
  chrom_ = variant.chrom;
  lastPosition_ = 0;
}

void LociBuilder::leaveChromosome() {
  for (const auto locus : open_) close(locus);
  open_.clear();
  for (; nextWaiting_ < waiting_->size(); ++nextWaiting_) close((*waiting_)[nextWaiting_]);
  chromosomesLeft_.insert(chrom_);
}

void LociBuilder::open(std::int64_t position) {
  // Loci the read has passed close; those it has reached open.
  std::erase_if(open_, [&](std::size_t locus) {
    // The end belongs to the window: 100-200 stays open for a variant at 200 and closes at 201.
    if (windows_[locus].end >= position) return false;
    close(locus);
    return true;
  });
  for (; nextWaiting_ < waiting_->size(); ++nextWaiting_) {
    const auto locus = (*waiting_)[nextWaiting_];
    if (windows_[locus].start > position) break;
    // A window can be jumped over whole: with variants at 90 and 250, 100-200 closes here without
    // a builder and is skipped.
    if (windows_[locus].end >= position)
      open_.push_back(locus);
    else
      close(locus);
  }
}

void LociBuilder::close(std::size_t locus) {
  LocusPanel entry{locus, std::nullopt, {}};
  auto& builder = builders_[locus];
  // An Error here costs only this locus; one thrown by the builder's add() ends the run.
  try {
    const std::string& chrom = loci_[locus].core.chrom;
    // The list is set only during finish(). A locus closed earlier had variants read on its
    // chromosome, so the question does not arise.
    if (!builder && fileChromosomes_ != nullptr &&
        std::find(fileChromosomes_->begin(), fileChromosomes_->end(), chrom) ==
            fileChromosomes_->end())
      throw Error(chromosomeNotInFile(chrom, "", "the file", *fileChromosomes_));
    if (!builder) throw Error("no variant lies in its region " + windows_[locus].text());
    entry.panel = builder->finish();
  } catch (const Error& error) {
    entry.skipReason = error.diagnostic.message;
  }
  builder.reset();
  closed_[locus] = true;
  done_.push_back(std::move(entry));
}

void LociBuilder::add(const Variant& variant) {
  if (waiting_ == nullptr || variant.chrom != chrom_) enterChromosome(variant);
  // Equal positions pass, as several records may share one.
  if (variant.position < lastPosition_) {
    throw Error({settings_.vcfPath, positionOf(variant.chrom, variant.position),
                 "the variant comes after " + positionOf(chrom_, lastPosition_) +
                     "; --cores-file reads every locus in one pass and needs the file sorted "
                     "by position (bcftools sort)"});
  }
  lastPosition_ = variant.position;
  open(variant.position);
  for (const auto locus : open_) {
    auto& builder = builders_[locus];
    if (!builder) {
      PanelSettings own = settings_;
      own.core = loci_[locus].core;
      builder.emplace(samples_, std::move(own));
    }
    builder->add(variant);
  }
}

std::vector<LocusPanel> LociBuilder::takeDone() { return std::exchange(done_, {}); }

std::vector<LocusPanel> LociBuilder::finish(const std::vector<std::string>& fileChromosomes) {
  // Set before the last chromosome is left, because close() reads it. The loop below then closes
  // loci on chromosomes the read never entered.
  fileChromosomes_ = &fileChromosomes;
  if (waiting_ != nullptr) leaveChromosome();
  waiting_ = nullptr;
  for (std::size_t locus = 0; locus < loci_.size(); ++locus)
    if (!closed_[locus]) close(locus);
  fileChromosomes_ = nullptr;
  return takeDone();
}

std::vector<Region> lociWindows(const std::vector<Locus>& loci) {
  std::vector<Region> windows;
  windows.reserve(loci.size());
  for (const auto& locus : loci) windows.push_back(locus.window());
  return mergeRegions(std::move(windows));
}

}  // namespace tagsnp::panel
