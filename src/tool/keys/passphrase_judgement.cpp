/*
 * Picks a sample spread over a run and judges one key on it. JudgementSample keeps every stride-th
 * offered item, halving its kept items and doubling the stride when they reach twice kJudgedFiles;
 * Take then returns at most kJudgedFiles of them. JudgePassphrase checks each sampled file's final
 * block and counts files and distinct (method, block) pairs, which Verdict and Summary turn into a
 * ruling and a message.
 */
#include "tool/keys/passphrase_judgement.h"

#include <set>
#include <utility>

#include "tool/restore/final_block_check.h"

namespace ostrel {

void JudgementSample::Offer(const WorkItem& item) {
  // offered_ counts every item, kept or not, so with stride 4 only items 0, 4, 8 and so on are
  // kept.
  if (offered_++ % stride_ != 0)
    return;
  kept_.push_back(item);
  if (kept_.size() < 2 * kJudgedFiles)
    return;
  // At 128 kept items, the even-indexed 64 stay; these sit at multiples of the doubled stride, so
  // later keeps continue the same spacing.
  std::vector<WorkItem> thinned;
  thinned.reserve(kJudgedFiles);
  for (std::size_t i = 0; i < kept_.size(); i += 2)
    thinned.push_back(std::move(kept_[i]));
  kept_ = std::move(thinned);
  stride_ *= 2;
}

std::vector<WorkItem> JudgementSample::Take() {
  if (kept_.size() <= kJudgedFiles)
    return std::move(kept_);
  // Between kJudgedFiles and twice that: evenly spaced ones of them.
  std::vector<WorkItem> sample;
  for (std::size_t i = 0; i < kJudgedFiles; ++i)
    sample.push_back(std::move(kept_[i * kept_.size() / kJudgedFiles]));
  kept_.clear();
  return sample;
}

PassphraseVerdict PassphraseJudgement::Verdict() const {
  // Three distinct blocks with one opened gives 2 < 3, Wrong; with two opened, 4 ≥ 3 passes. With
  // nothing tried, both tests fail and the verdict is Right.
  if (2 * DistinctOpened < DistinctTried)
    return PassphraseVerdict::Wrong;
  if (Tried > 1 && DistinctOpened < kProvingBlocks)
    return PassphraseVerdict::Unproven;
  return PassphraseVerdict::Right;
}

std::string PassphraseJudgement::Summary() const {
  if (Tried == 1 && NotOpened.size() == 1)
    return "does not open " + NotOpened.front();
  std::string summary = "opens " + std::to_string(Opened) + " of " + std::to_string(Tried) +
                        " file" + (Tried == 1 ? "" : "s") + " tried";
  // Files that share final blocks are less evidence than their number says: how much there was.
  if (DistinctTried == 1 && Tried > 1) {
    summary += " (all end in the same final block)";
  } else if (DistinctTried < Tried) {
    summary += " (" + std::to_string(DistinctOpened) + " of the " + std::to_string(DistinctTried) +
               " distinct final blocks they end in)";
  }
  return summary;
}

PassphraseJudgement JudgePassphrase(const CipherKeys& keys, const std::vector<WorkItem>& sample) {
  PassphraseJudgement judgement;
  // A stored final block, with the method that reads it: under one key, equal ones open alike.
  using Block = std::pair<EncryptionMethod, std::string>;
  std::set<Block> tried;
  std::set<Block> opened;
  for (const WorkItem& item : sample) {
    std::string finalBlock;
    // Any outcome other than Done or a failed pass phrase check leaves the file uncounted.
    const FileOutcome outcome = CheckFinalBlockOfFile(item, keys, false, &finalBlock);
    if (outcome.Kind == OutcomeKind::Done) {
      ++judgement.Tried;
      ++judgement.Opened;
      // An opened block goes into tried as well, so DistinctOpened never exceeds DistinctTried;
      // tried takes a copy because the block is moved next.
      tried.emplace(item.Method, finalBlock);
      opened.emplace(item.Method, std::move(finalBlock));
    } else if (outcome.PassphraseCheckFailed) {
      ++judgement.Tried;
      judgement.NotOpened.push_back(item.Input);
      tried.emplace(item.Method, std::move(finalBlock));
    }
  }
  judgement.DistinctTried = tried.size();
  judgement.DistinctOpened = opened.size();
  return judgement;
}

}  // namespace ostrel
