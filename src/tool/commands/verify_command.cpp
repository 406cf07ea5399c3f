// ostrel verify: whether the pass phrase plausibly opens each file, from its final block alone.
#include <CLI/CLI.hpp>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

#include "tool/commands/shared_options.h"
#include "tool/commands/tool_commands.h"
#include "tool/keys/check_strength.h"
#include "tool/keys/checked_passphrase.h"
#include "tool/keys/key_ring.h"
#include "tool/keys/passphrase_input.h"
#include "tool/restore/final_block_check.h"
#include "tool/restore/pipe_transform.h"
#include "tool/restore/work_list.h"
#include "tool/run/batch_run.h"
#include "tool/run/json_text.h"
#include "tool/run/progress_display.h"
#include "tool/run/run_report.h"
#include "tool/run/standard_output.h"
#include "tool/run/thread_budget.h"

namespace ostrel {
namespace {

// The descriptor that VerifyStreaming reads when the only path given is "-".
constexpr int kStandardInput = 0;

// Made on use: a string built at start-up could throw before main.
std::string VerifyExitCodes() {
  // The first piece is made a std::string so that every + after it appends to a string rather than
  // adding two literals.
  return std::string(
             "Three verdicts: the pass phrase is wrong, or not proven right (status 3); files are "
             "damaged or under another pass phrase, each listed (status 1, as for any file that "
             "cannot be checked); all good (status 0). Status 2 is a usage error.\n\n") +
         "The pass phrase is judged first, on the final blocks of up to 64 files spread over the "
         "run, files with identical final blocks counting once: one that opens fewer than half of "
         "the distinct final blocks that can be read is wrong, and no file is checked further; in "
         "a run of more than one file, so is one that opens fewer than two of them, unless "
         "--accept-unproven-passphrase takes it; otherwise the files it does not open are "
         "damaged, or under another pass phrase. " +
         kJudgementChance + "\n\n" + kSeveralPassphrasesRule +
         "\n\nOnly the final block of each file is read: its tail count, the zero bytes before it, "
         "and the plain length that a size suffix in the name promises; a change anywhere else in "
         "a "
         "file cannot be detected. Nothing is written.";
}

// Writes to standard error how hard the passing files are to pass by chance. The first line gives
// the odds for one Rijndael final block, whatever ciphers the run used. The second gives the
// distinct checks by cipher and their combined chance; ChanceLog2 is negated, so a log2 chance of
// -24.0 prints as 1 in 2^24.0.
void PrintStrength(const CheckStrength& strength) {
  (void)std::fprintf(stderr,
                     "ostrel: a wrong pass phrase passes the check of one final block by chance "
                     "about once in %.0f.\n",
                     1 / WrongKeyPassChance(EncryptionMethod::kRijndael));
  const int64_t checks = strength.DistinctChecks();
  // With no file passed there is nothing to combine, so only the first line is written.
  if (checks == 0)
    return;
  (void)std::fprintf(
      stderr,
      "ostrel: the passing files make %lld distinct check%s (%lld Triple-DES, %lld Rijndael; "
      "identical final blocks count once); a wrong pass phrase passes all of them with a "
      "probability of 1 in 2^%.1f.\n",
      static_cast<long long>(checks), checks == 1 ? "" : "s",
      static_cast<long long>(strength.DistinctChecks(EncryptionMethod::kTripleDes)),
      static_cast<long long>(strength.DistinctChecks(EncryptionMethod::kRijndael)),
      -strength.ChanceLog2());
}

// Only the final block is read: what the format can say, and no more.
constexpr const char* kWhatWasRead =
    "ostrel: only the final block of each file was read; this format has no check value, so "
    "changes elsewhere in a file cannot be detected\n";

void PrintVerdict(const RunReport& report, int64_t damaged) {
  // Failures that are not a failed pass phrase check, such as unreadable files: with 3 failed and
  // 2 damaged, 1 could not be checked.
  const int64_t otherFailures = report.Failed() - damaged;
  // A non-empty per-pass-phrase tally means several pass phrases shared the run, so the wording
  // turns plural and their counts follow at the end.
  const char* const phrases =
      report.DoneByPassphrase().empty() ? "the pass phrase opens" : "the pass phrases open";
  if (report.Failed() == 0) {
    (void)std::fprintf(stderr, "ostrel: all good: %s all %lld file%s checked", phrases,
                       static_cast<long long>(report.Done()), report.Done() == 1 ? "" : "s");
  } else {
    (void)std::fprintf(stderr, "ostrel: %s %lld file%s", phrases,
                       static_cast<long long>(report.Done()), report.Done() == 1 ? "" : "s");
    // Each clause is written only when its count is above zero, so 10 done and 2 damaged read:
    // opens 10 files; 2 damaged or under another pass phrase (each listed above); 0 skipped.
    if (damaged > 0)
      (void)std::fprintf(stderr, "; %lld damaged or under another pass phrase",
                         static_cast<long long>(damaged));
    if (otherFailures > 0)
      (void)std::fprintf(stderr, "; %lld could not be checked",
                         static_cast<long long>(otherFailures));
    (void)std::fputs(" (each listed above)", stderr);
  }
  (void)std::fprintf(stderr, "; %lld skipped\n", static_cast<long long>(report.Skipped()));
  if (!report.DoneByPassphrase().empty())
    (void)std::fprintf(stderr, "ostrel: %s\n", report.PassphraseCounts().c_str());
  (void)std::fputs(kWhatWasRead, stderr);
}

// Writes the run's totals as one JSON line under the key "summary", after the per-file lines, with
// the per-pass-phrase counts added only when several pass phrases were used.
void PrintJsonSummary(const RunReport& report, const CheckStrength& strength, int64_t damaged) {
  nlohmann::json summary;
  summary["passed"] = report.Done();
  summary["failed"] = report.Failed();
  summary["damaged"] = damaged;
  summary["skipped"] = report.Skipped();
  summary["distinct_checks"] = strength.DistinctChecks();
  summary["distinct_checks_triple_des"] = strength.DistinctChecks(EncryptionMethod::kTripleDes);
  summary["distinct_checks_rijndael"] = strength.DistinctChecks(EncryptionMethod::kRijndael);
  summary["chance_log2"] = strength.ChanceLog2();
  if (!report.DoneByPassphrase().empty())
    summary["passphrases"] = report.PassphraseCountsJson();
  nlohmann::json line;
  line["summary"] = summary;
  PrintLine(JsonLine(line));
}

// Checks the stream on standard input under one pass phrase, read with ObtainKeys and not judged
// on a sample first. A failed pass phrase check returns 3, any other failure 1, and no pass phrase
// at all 2.
int VerifyStandardInput(const BatchOptions& options) {
  const std::unique_ptr<CipherKeys> keys = ObtainKeys(options.Passphrase, false, false);
  if (!keys)
    return 2;
  const FileOutcome outcome =
      VerifyStreaming(options.Method, *keys, kStandardInput, PlanThreads(1, 1).PerFile);
  if (outcome.Kind == OutcomeKind::Failed) {
    (void)std::fprintf(stderr, "ostrel: -: %s\n", outcome.Reason.c_str());
    return outcome.PassphraseCheckFailed ? 3 : 1;
  }
  (void)std::fprintf(stderr, "ostrel: -: the pass phrase plausibly opens it\n");
  (void)std::fputs(kWhatWasRead, stderr);
  CheckStrength strength;
  // The stream's final block is not kept, so the check is recorded with an empty block under the
  // chosen method.
  strength.AddPassed(options.Method, std::string());
  PrintStrength(strength);
  return 0;
}

int RunVerify(const BatchOptions& options) {
  // Only a lone "-" selects standard input; CheckUsage has already refused other pass phrases in
  // that case.
  if (options.Paths.size() == 1 && options.Paths.front() == "-")
    return VerifyStandardInput(options);

  const std::vector<WorkItem> items = CollectWork(options);
  CheckedKeyRing checked;
  // The pass phrases are judged on a spread sample of the pending files before any file is
  // checked; a refused ring carries the exit status, 2 or 3, and ends the run here.
  if (AnyPending(items)) {
    checked = ObtainCheckedKeyRing(options.Passphrase, SampleOfPending(items), "checked further");
    if (checked.Keys.empty())
      return checked.ExitStatus;
  }
  const KeyRing& keys = checked.Keys;
  ProgressCounters counters;
  counters.FilesTotal = static_cast<int64_t>(items.size());
  ProgressDisplay progress(counters, false);
  RunReport report(options, progress);
  CheckStrength strength;
  // Atomic because the callback below may run for several files at once, up to the planned number
  // of jobs.
  std::atomic<int64_t> damaged = 0;
  RunBatch(
      items, PlanThreads(options.Jobs, items.size()).Jobs, false, report, counters,
      [&](const WorkItem& item) {
        // Each file by the first pass phrase, in the order given, that opens it.
        std::string finalBlock;
        // The size suffix is compared unless --ignore-size was given; the file's final block comes
        // back in finalBlock for the strength tally.
        FileOutcome outcome =
            CheckFinalBlockOfFile(item, *keys.front(), !options.IgnoreSize, &finalBlock);
        // Later pass phrases are tried, in order, only while the last one failed the pass phrase
        // check, so an unreadable file stops at the first. Passphrase records the index of the
        // last one tried: a file opened by the third gets 2.
        for (std::size_t other = 1; other < keys.size() && outcome.PassphraseCheckFailed; ++other) {
          outcome = CheckFinalBlockOfFile(item, *keys[other], !options.IgnoreSize, &finalBlock);
          outcome.Passphrase = other;
        }
        if (outcome.Kind == OutcomeKind::Done)
          strength.AddPassed(item.Method, finalBlock);
        // A file that no pass phrase opens is counted as damaged or under another pass phrase;
        // PrintVerdict tells the report's other failures apart from these.
        if (outcome.PassphraseCheckFailed)
          ++damaged;
        return outcome;
      });
  // In JSON mode the summary line replaces the text verdict and strength lines.
  if (options.Json) {
    PrintJsonSummary(report, strength, damaged);
  } else {
    FlushStandardOutput();  // the lines before the summary stay whole in a shared file
    PrintVerdict(report, damaged);
    PrintStrength(strength);
  }
  // A failure to write standard output turns the run's status into 1, whatever the files'
  // verdicts.
  if (const int error = FinishStandardOutput(); error != 0) {
    (void)std::fprintf(stderr, "ostrel: %s\n", StandardOutputFailureText(error).c_str());
    return 1;
  }
  return report.ExitStatus();
}

// Registers the verify subcommand and its options, all of which fill one BatchOptions; CheckUsage
// runs after parsing, and Run hands the options to RunVerify.
class VerifyCommandLine : public ToolCommand {
 public:
  // Marks the shared options as a verify run before any option fills them.
  VerifyCommandLine() { options_.Command = BatchCommand::Verify; }

  CLI::App& AddTo(CLI::App& tool) override {
    CLI::App& command = *tool.add_subcommand(
        "verify",
        "Check, reading only the last block of each file, whether the pass phrase opens it: the "
        "tail count and the zero bytes before it, and the plain length that a size suffix in the "
        "name promises. Files whose final blocks are identical count as one check.");
    AddPathsArgument(command, options_.Paths, "files or directories; \"-\" for standard input");
    command.add_flag("-r,--recursive", options_.Recursive,
                     "check every encrypted file below each directory");
    AddJobsOption(command, options_.Jobs, "check N files at once (default: one per processor)");
    command.add_flag("--json", options_.Json,
                     "print one JSON object per file, then one with the run's summary");
    command.add_flag("--include-incomplete", options_.IncludeIncomplete,
                     "check the incomplete transfers of trees too");
    command.add_flag("--ignore-size", options_.IgnoreSize,
                     "do not compare plain lengths with the names' size suffixes");
    AddMethodOption(command, options_.Method,
                    "the cipher of standard input: 1 Triple-DES, 2 Rijndael-256");
    AddPassphraseOptions(command, options_.Passphrase);
    AddOtherPassphraseOptions(command, options_.Passphrase);
    AddJudgementOptions(command, options_.Passphrase);
    command.footer(VerifyExitCodes());
    return command;
  }

  // Refuses option combinations that cannot run; other pass phrases are refused with "-" because
  // VerifyStandardInput reads only one.
  void CheckUsage() override {
    CheckPassphraseChoice(options_.Passphrase);
    CheckStandardInputUse(options_);
    if (!options_.Passphrase.Others.empty() && options_.Paths.size() == 1 &&
        options_.Paths.front() == "-")
      RefuseUsage("standard input is checked under one pass phrase: give one");
  }

  int Run() override { return RunVerify(options_); }

 private:
  BatchOptions options_;
};

}  // namespace

// Each call makes a new command object holding its own options.
std::unique_ptr<ToolCommand> VerifyCommand() {
  return std::make_unique<VerifyCommandLine>();
}

}  // namespace ostrel
