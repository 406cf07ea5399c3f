// Whether the pass phrase of a run is the one its files were encrypted with, judged once, before
// anything is written, from the final blocks of a sample spread over the whole run. The format has
// no check value: a wrong pass phrase still opens one final block with a chance of about 1 in 255,
// and a damaged file fails under the right one. Files whose stored final blocks are identical
// (every empty file of one method and key, and every file whose plain length is a whole number of
// blocks) open alike under any key, so they are one piece of evidence however many there are. A
// phrase that opens fewer than half of the distinct final blocks tried is wrong. One that opens
// fewer than two of them is not proven right, unless the run is a single file, which rests on its
// own final block as it always does: a wrong phrase opens one block too often to write a run of
// files on it. Otherwise it is right, and the files it does not open are damaged or under another
// pass phrase. Only a file whose final block could be read counts as tried: an unreadable or
// truncated file says nothing about the pass phrase.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tool/keys/cipher_keys.h"
#include "tool/restore/work_list.h"

namespace ostrel {

// At most this many files are tried: enough that a wrong pass phrase is never taken for right in
// practice, few enough that a run over a slow disk does not wait for it.
inline constexpr std::size_t kJudgedFiles = 64;

// Chooses the files to try from the pending items of a run, offered in the run's order, without
// holding more than twice the sample: every stride-th item is kept, and the stride doubles (and
// every other kept item goes) whenever the kept items fill up. The sample is then spread evenly
// over the whole run, however large, not drawn from its first directory.
class JudgementSample {
 public:
  void Offer(const WorkItem& item);
  // The sample, at most kJudgedFiles items in the run's order.
  std::vector<WorkItem> Take();

 private:
  std::vector<WorkItem> kept_;
  std::size_t stride_ = 1;
  std::size_t offered_ = 0;
};

// The fewest distinct final blocks a pass phrase must open to be taken for right in a run of more
// than one file. A wrong one opens one block about once in 255, two about once in 65,000, and
// with the rule of half, two to four distinct blocks let it through at most about once in 10,000.
inline constexpr std::size_t kProvingBlocks = 2;

enum class PassphraseVerdict {
  Right,     // the run may go on; the files it does not open are damaged
  Unproven,  // it opens what it was tried on, but that is too little to tell it from a wrong one
  Wrong,
};

struct PassphraseJudgement {
  std::size_t Tried = 0;           // files whose final block could be read
  std::size_t Opened = 0;          // of those, files whose final block opened
  std::size_t DistinctTried = 0;   // distinct final blocks (of one method) among the files tried
  std::size_t DistinctOpened = 0;  // of those, the blocks that opened
  std::vector<std::string> NotOpened;  // the inputs of the files that did not open

  // No file tried is no evidence against the pass phrase: every file then fails on its own.
  PassphraseVerdict Verdict() const;
  bool Right() const { return Verdict() == PassphraseVerdict::Right; }
  // What the pass phrase opened, and how much evidence that was: "opens 1 of 64 files tried",
  // "opens 40 of 70 files tried (1 of the 31 distinct final blocks they end in)", or "does not
  // open NAME" when one file was tried.
  std::string Summary() const;
};

PassphraseJudgement JudgePassphrase(const CipherKeys& keys, const std::vector<WorkItem>& sample);

// The option that takes a pass phrase the judgement could not prove right.
inline constexpr const char* kAcceptUnprovenOption = "--accept-unproven-passphrase";

// The rule, as a run that writes states it, and the chance that it errs, for help texts.
inline constexpr const char* kJudgementRule =
    "Before anything is written, the final blocks of up to 64 files spread over the run are "
    "checked; files whose stored final blocks are identical (empty files, files of whole blocks) "
    "count as one, since they open alike under any key. A pass phrase that opens fewer than half "
    "of the distinct final blocks that can be read is wrong: nothing is written and the status is "
    "3. In a run of more than one file, one that opens fewer than two distinct final blocks is "
    "not proven right (a backup of empty files has nothing else to judge by): nothing is written "
    "and the status is 3, unless --accept-unproven-passphrase takes it all the same. Otherwise the "
    "files it does not open are damaged, or under another pass phrase, and reported so.";
inline constexpr const char* kJudgementChance =
    "The format has no check value: a wrong pass phrase opens one final block by chance about "
    "once in 255. A run of one file rests on that file's final block, about 1 in 255; a run of "
    "more, on two distinct final blocks at least, so a wrong pass phrase is taken for right at "
    "most about once in 10000 when two to four distinct blocks are tried, once in 800000 for five "
    "or six, and less than once in 60 million for seven or more.";

}  // namespace ostrel
