/*
 * Reads the run's pass phrase and any others, turns each into keys, and judges them all together
 * on a sample of the run's files before anything is done. JudgePassphrases tries each sampled
 * file's final block under the keys in order. It credits the file to the first key that opens it
 * and counts distinct blocks. ObtainCheckedKeyRing uses those judgements to refuse the whole ring
 * or return it in the order given. With a single pass phrase it hands over to ObtainCheckedKeys,
 * which can ask again and try code pages; with several, each is read once, and any refusal ends
 * the run with status 3.
 */
#include "tool/keys/key_ring.h"

#include <cstdio>
#include <set>
#include <utility>

#include "errors/exceptions.h"
#include "secret/secret_text.h"
#include "tool/keys/checked_passphrase.h"
#include "tool/keys/passphrase_input.h"
#include "tool/restore/final_block_check.h"

namespace ostrel {
namespace {

// The choice that reads one other pass phrase: its own source, the code page of the run.
PassphraseChoice ChoiceOf(const OtherPassphrase& other, const PassphraseChoice& run) {
  // Only the source fields and the code page are copied; everything else stays default, so this
  // read brings no other pass phrases of its own.
  PassphraseChoice choice;
  choice.File = other.File;
  choice.EnvironmentVariable = other.EnvironmentVariable;
  choice.Descriptor = other.Descriptor;
  choice.CodePage = run.CodePage;
  return choice;
}

// Names a choice by the option that supplied it, checking the file, then the variable, then the
// descriptor; a choice with none of these was typed.
std::string SourceText(const PassphraseChoice& choice) {
  if (choice.File)
    return "--passphrase-file " + *choice.File;
  if (choice.EnvironmentVariable)
    return "--passphrase-env " + *choice.EnvironmentVariable;
  if (choice.Descriptor)
    return "--passphrase-fd " + std::to_string(*choice.Descriptor);
  return "typed";
}

std::string SourceText(const OtherPassphrase& other) {
  if (other.File)
    return "--other-passphrase-file " + *other.File;
  if (other.EnvironmentVariable)
    return "--other-passphrase-env " + *other.EnvironmentVariable;
  // An entry with no file and no variable is named by its descriptor, printed as -1 if it has
  // none.
  return "--other-passphrase-fd " + std::to_string(other.Descriptor.value_or(-1));
}

}  // namespace

// Index 0 is the run's own pass phrase and index k is the entry Others[k-1]; at throws for an
// index past the last entry.
std::string PassphraseSource(const PassphraseChoice& choice, std::size_t index) {
  return index == 0 ? SourceText(choice) : SourceText(choice.Others.at(index - 1));
}

std::string PassphraseName(const PassphraseChoice& choice, std::size_t index) {
  if (choice.Others.empty())
    return "the pass phrase";
  // Numbers are shown counting from 1, so index 1 reads "pass phrase 2 (--other-passphrase-file
  // keys.txt)".
  return "pass phrase " + std::to_string(index + 1) + " (" + PassphraseSource(choice, index) + ")";
}

// Judges all keys together: each readable sample file counts for the first key, in order, that
// opens its final block, and a file opened by none counts against every key.
std::vector<PassphraseJudgement> JudgePassphrases(const std::vector<const CipherKeys*>& keys,
                                                  const std::vector<WorkItem>& sample) {
  std::vector<PassphraseJudgement> judgements(keys.size());
  using Block = std::pair<EncryptionMethod, std::string>;
  std::vector<std::set<Block>> opened(keys.size());
  std::set<Block> openedByNone;
  std::size_t filesOpenedByNone = 0;
  std::vector<std::string> notOpened;
  for (const WorkItem& item : sample) {
    bool readable = false;
    std::string finalBlock;
    // keys.size() marks that no key has opened the file.
    std::size_t opener = keys.size();
    for (std::size_t index = 0; index < keys.size() && opener == keys.size(); ++index) {
      const FileOutcome outcome = CheckFinalBlockOfFile(item, *keys[index], false, &finalBlock);
      if (outcome.Kind == OutcomeKind::Done) {
        opener = index;
        readable = true;
      } else if (outcome.PassphraseCheckFailed) {
        readable = true;
      } else {
        break;  // unreadable or truncated: it says nothing about any pass phrase
      }
    }
    // A file the first key cannot read is left out of every judgement.
    if (!readable)
      continue;
    // The method is part of the block, so identical bytes under different ciphers count as two
    // checks.
    const Block block{item.Method, std::move(finalBlock)};
    if (opener < keys.size()) {
      // A file counts in Tried only for its opener, not for any later key. With 3 keys opening 6,
      // 3 and 0 files and 1 file opened by none, Tried ends as 7, 4 and 1.
      ++judgements[opener].Tried;
      ++judgements[opener].Opened;
      opened[opener].insert(block);
    } else {
      ++filesOpenedByNone;
      notOpened.push_back(item.Input);
      openedByNone.insert(block);
    }
  }
  // A stored block opens alike under one key wherever it occurs, so every file that ends in it went
  // to the same first pass phrase: the blocks of each are its own, each counted once.
  for (std::size_t index = 0; index < keys.size(); ++index) {
    PassphraseJudgement& judgement = judgements[index];
    judgement.Tried += filesOpenedByNone;
    judgement.DistinctOpened = opened[index].size();
    // Blocks that no key opens count against each key alongside its own.
    judgement.DistinctTried = opened[index].size() + openedByNone.size();
    judgement.NotOpened = notOpened;
  }
  return judgements;
}

CheckedKeyRing ObtainCheckedKeyRing(const PassphraseChoice& choice,
                                    const std::vector<WorkItem>& sample, const char* nothingDone) {
  CheckedKeyRing result;
  if (choice.Others.empty()) {
    CheckedKeys checked = ObtainCheckedKeys(choice, sample, nothingDone);
    result.ExitStatus = checked.ExitStatus;
    if (checked.Keys)
      result.Keys.push_back(std::move(checked.Keys));
    return result;
  }
  KeyRing keys;
  std::vector<const CipherKeys*> judged;
  for (std::size_t index = 0; index <= choice.Others.size(); ++index) {
    SecretText passphrase;
    try {
      ReadPassphrase(index == 0 ? choice : ChoiceOf(choice.Others[index - 1], choice), false,
                     passphrase);
    } catch (const Exception& error) {
      (void)std::fprintf(stderr, "ostrel: %s\n", error.Message().c_str());
      result.ExitStatus = 2;
      return result;
    }
    keys.push_back(std::make_unique<CipherKeys>(passphrase.View()));
    judged.push_back(keys.back().get());
  }
  const std::vector<PassphraseJudgement> judgements = JudgePassphrases(judged, sample);
  // The number of readable sample files: every key's openings plus the files opened by none, which
  // are what the first key's Tried holds beyond its openings. In the example above, 6 + 3 + 0 + 1
  // gives 10.
  std::size_t tried = 0;
  for (const PassphraseJudgement& judgement : judgements)
    tried += judgement.Opened;
  if (!judgements.empty())
    tried += judgements.front().Tried - judgements.front().Opened;
  bool refused = false;
  for (std::size_t index = 0; index < judgements.size(); ++index) {
    const PassphraseJudgement& judgement = judgements[index];
    const std::string name = PassphraseName(choice, index);
    PassphraseVerdict verdict = judgement.Verdict();
    // The allowance of a run of one file belongs to the run, not to one pass phrase's share of it.
    if (verdict == PassphraseVerdict::Right && tried > 1 &&
        judgement.DistinctOpened < kProvingBlocks)
      verdict = PassphraseVerdict::Unproven;
    // A pass phrase that opens no file is refused whatever its verdict, even with
    // --accept-unproven-passphrase.
    if (tried > 0 && judgement.Opened == 0) {
      (void)std::fprintf(stderr, "ostrel: %s opens none of the %zu files tried%s\n", name.c_str(),
                         tried, index == 0 ? "" : " that an earlier pass phrase does not open");
      // Every pass phrase is reported before the run ends, so all the refused ones are named at
      // once.
      refused = true;
    } else if (verdict == PassphraseVerdict::Wrong) {
      (void)std::fprintf(stderr, "ostrel: %s %s\n", name.c_str(), judgement.Summary().c_str());
      refused = true;
    } else if (verdict == PassphraseVerdict::Unproven) {
      if (choice.AcceptUnproven) {
        (void)std::fprintf(stderr, "ostrel: %s %s: not proven right; taken as %s asks\n",
                           name.c_str(), judgement.Summary().c_str(), kAcceptUnprovenOption);
      } else {
        (void)std::fprintf(stderr,
                           "ostrel: %s %s: too little to tell it from a wrong pass phrase, which "
                           "opens a final block about once in 255 (%s takes it all the same)\n",
                           name.c_str(), judgement.Summary().c_str(), kAcceptUnprovenOption);
        refused = true;
      }
    }
  }
  if (refused) {
    (void)std::fprintf(stderr, "ostrel: nothing was %s\n", nothingDone);
    result.ExitStatus = 3;
    return result;
  }
  // The ring keeps the order given, which is the order RunVerify tries the pass phrases in.
  result.Keys = std::move(keys);
  return result;
}

}  // namespace ostrel
