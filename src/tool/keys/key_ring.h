// The pass phrases of a decrypt or verify run over files encrypted under more than one (a user who
// changed it). Each file is opened by the first pass phrase, in the order given, whose key opens
// its final block; the final block is checked before anything of a file is written, so a file
// tried under a pass phrase that does not open it leaves nothing behind. Each pass phrase is
// judged on its own files, by the rule of passphrase_judgement.h: in the sample, each distinct
// final block belongs to the first pass phrase that opens it, and a block that none opens counts
// against every one. A pass phrase that opens no file of the sample is refused like a wrong one: a
// mistyped second pass phrase must not pass for right by having nothing to show.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tool/keys/cipher_keys.h"
#include "tool/keys/passphrase_choice.h"
#include "tool/keys/passphrase_judgement.h"
#include "tool/restore/work_list.h"

namespace ostrel {

// The keys of every pass phrase of a run, in the order given; each is wiped with its CipherKeys.
using KeyRing = std::vector<std::unique_ptr<CipherKeys>>;

struct CheckedKeyRing {
  KeyRing Keys;  // empty when the run cannot go on
  // then: 2 when a pass phrase could not be had, 3 when one was judged wrong or not proven right
  int ExitStatus = 0;
};

// The judgement of each pass phrase on its own final blocks of the sample, in the order of keys.
std::vector<PassphraseJudgement> JudgePassphrases(const std::vector<const CipherKeys*>& keys,
                                                  const std::vector<WorkItem>& sample);

// Reads and judges every pass phrase of the choice. With no other pass phrase, this is
// ObtainCheckedKeys, asking again at the terminal and trying code pages as it does.
CheckedKeyRing ObtainCheckedKeyRing(const PassphraseChoice& choice,
                                    const std::vector<WorkItem>& sample,
                                    const char* nothingDone = "written");

// How a run names the pass phrase at this place of the ring: "the pass phrase" alone, or, among
// several, "pass phrase 2 (--other-passphrase-file old.txt)".
std::string PassphraseName(const PassphraseChoice& choice, std::size_t index);
// Where it came from: "--other-passphrase-file old.txt", or "typed" at the terminal.
std::string PassphraseSource(const PassphraseChoice& choice, std::size_t index);

// The rule, for help texts.
inline constexpr const char* kSeveralPassphrasesRule =
    "Several pass phrases (the --other-passphrase options, each as often as needed) serve a "
    "backup made under a pass phrase that was changed: each file is opened by the first pass "
    "phrase, in the order given, that opens its final block. Each is judged on its own files by "
    "the rule above: each distinct final block of those tried belongs to the first pass phrase "
    "that opens it, and one that no pass phrase opens counts against all. If any pass phrase is "
    "judged wrong or not proven right, or opens none of the files tried, it is named, nothing is "
    "written and the status is 3. The summary (and with --json a closing object) says how many "
    "files each pass phrase opened. Standard input takes one pass phrase, and so do the commands "
    "that show a backup rather than write it.";

}  // namespace ostrel
