/*
 * Counts each finished file by its outcome and writes its lines: failures and warnings go to
 * standard error, and JSON objects or dry-run lines go to standard output. All of it passes
 * through the progress display's WriteAbove so it does not mix with the display. Record and
 * PrintSummary take one mutex: Record updates the totals, and PrintSummary later reads them for
 * the closing line and the hints. ExitStatus turns the failure count into the status. Counts per
 * pass phrase are kept only when the options name further pass phrases.
 */
#include "tool/run/run_report.h"

#include <cstdio>

#include "names/human_size.h"
#include "platform/text_conversion.h"
#include "tool/backup/output_times.h"
#include "tool/keys/key_ring.h"
#include "tool/run/json_text.h"
#include "tool/run/standard_output.h"
#include "tool/run/terminal_text.h"

namespace ostrel {
namespace {

const char* ResultName(OutcomeKind kind) {
  switch (kind) {
    case OutcomeKind::Done:
      return "ok";
    case OutcomeKind::Skipped:
      return "skipped";
    case OutcomeKind::Failed:
      return "failed";
    case OutcomeKind::WouldWrite:
      return "dry-run";
  }
  // Reached only by a value outside the four kinds, which is named as a failure.
  return "failed";
}

}  // namespace

RunReport::RunReport(const BatchOptions& options, ProgressDisplay& progress)
    : options_(options), progress_(progress), start_(std::chrono::steady_clock::now()) {
  // One counter for each further pass phrase, plus one for the first at index 0. When the vector
  // stays empty, every per-pass-phrase output is turned off.
  if (!options.Passphrase.Others.empty())
    doneByPassphrase_.assign(options.Passphrase.Others.size() + 1, 0);
}

void RunReport::Record(const WorkItem& item, const FileOutcome& outcome) {
  const std::lock_guard lock(mutex_);
  switch (outcome.Kind) {
    case OutcomeKind::Done:
    case OutcomeKind::WouldWrite:
      ++done_;
      bytes_ += outcome.BytesWritten;
      sizesUnknown_ += outcome.SizeUnknown ? 1 : 0;
      (item.Method == EncryptionMethod::kTripleDes ? doneTripleDes_ : doneRijndael_) += 1;
      // The bound check also covers the empty vector of a run with one pass phrase, where
      // Passphrase is 0.
      if (outcome.Passphrase < doneByPassphrase_.size())
        ++doneByPassphrase_[outcome.Passphrase];
      // Only a decrypt without --unzip keeps the archive as it is; this count feeds the --unzip
      // hint.
      if (options_.Command == BatchCommand::Decrypt && item.Archive && !options_.Unzip)
        ++archivesKept_;
      break;
    case OutcomeKind::Skipped:
      ++skipped_;
      // A skipped version feeds one of two hints: the newest copy of a file that has no current
      // copy, or any other version.
      versionsSkipped_ += outcome.SkipReason == "version" && !item.NewestOfOnlyVersions ? 1 : 0;
      onlyAsVersions_ += outcome.SkipReason == "version" && item.NewestOfOnlyVersions ? 1 : 0;
      incompleteSkipped_ += outcome.SkipReason == "incomplete" ? 1 : 0;
      existingSkipped_ += outcome.SkipReason == "exists" ? 1 : 0;
      break;
    case OutcomeKind::Failed:
      ++failed_;
      existingRefused_ += outcome.OutputExists ? 1 : 0;
      break;
  }
  // The counts above are already updated under the mutex, which stays held while these lines are
  // written.
  progress_.WriteAbove([&] {
    // Lines on standard output must be whole before a line goes to standard error: both may go
    // to one file.
    if (outcome.Kind == OutcomeKind::Failed ||
        (outcome.Kind == OutcomeKind::Done && !outcome.Reason.empty()))
      FlushStandardOutput();
    if (outcome.Kind == OutcomeKind::Failed) {
      (void)std::fprintf(stderr, "ostrel: %s: %s\n", EscapeControlCharacters(item.Input).c_str(),
                         EscapeControlCharacters(outcome.Reason).c_str());
      (void)std::fflush(stderr);
    } else if (outcome.Kind == OutcomeKind::Done && !outcome.Reason.empty()) {
      (void)std::fprintf(stderr, "ostrel: %s: warning: %s\n",
                         EscapeControlCharacters(item.Input).c_str(),
                         EscapeControlCharacters(outcome.Reason).c_str());
      (void)std::fflush(stderr);
    }
    // In JSON mode every outcome gets an object. Otherwise only dry-run outcomes print a line
    // here; finished and skipped files print nothing.
    if (options_.Json) {
      WriteJson(item, outcome);
    } else if (outcome.Kind == OutcomeKind::WouldWrite) {
      // When WrittenOutput is set, it names the file inside an archive and replaces the item's
      // output.
      const std::string& output =
          outcome.WrittenOutput.empty() ? item.Output : outcome.WrittenOutput;
      const std::string size = outcome.SizeUnknown
                                   ? std::string("size unknown without the pass phrase")
                                   : std::to_string(outcome.BytesWritten) + " bytes";
      PrintLine(EscapeControlCharacters(item.Input) + " -> " + EscapeControlCharacters(output) +
                " (" + size + ")");
    }
  });
}

int RunReport::ExitStatus() const {
  // Status 3 is the judgement of the pass phrase alone, made before the run; a file whose final
  // block does not open after it is a damaged file like any other failure.
  return failed_ == 0 ? 0 : 1;
}

void RunReport::WriteJson(const WorkItem& item, const FileOutcome& outcome) {
  nlohmann::json object;
  SetJsonName(object, "input", item.Input);
  const std::string& output = outcome.WrittenOutput.empty() ? item.Output : outcome.WrittenOutput;
  // An empty output, meaning standard output or a verify run, becomes JSON null rather than an
  // empty name.
  if (output.empty()) {
    object["output"] = nullptr;
  } else {
    SetJsonName(object, "output", output);
  }
  // The method is null when SelectsCipher says it picks no cipher.
  if (SelectsCipher(item.Method)) {
    object["method"] = MethodNumber(item.Method);
  } else {
    object["method"] = nullptr;
  }
  if (outcome.SizeUnknown) {
    object["bytes"] = nullptr;
  } else {
    object["bytes"] = outcome.BytesWritten;
  }
  object["result"] = ResultName(outcome.Kind);
  if (!outcome.Reason.empty())
    object["reason"] = outcome.Reason;
  if (outcome.SkipReason.empty()) {
    object["skipped_reason"] = nullptr;
  } else {
    object["skipped_reason"] = outcome.SkipReason;
  }
  if (item.Stamp) {
    object["version_stamp"] = NarrowSystemText(item.Stamp->Text);
  } else {
    object["version_stamp"] = nullptr;
  }
  if (outcome.Mtime) {
    object["mtime"] = UtcText(*outcome.Mtime);
  } else {
    object["mtime"] = nullptr;
  }
  // The key appears only in runs with several pass phrases. Its number counts from 1, so the first
  // pass phrase is 1, and outcomes other than Done get null.
  if (!doneByPassphrase_.empty()) {
    if (outcome.Kind == OutcomeKind::Done) {
      object["passphrase"] = outcome.Passphrase + 1;
    } else {
      object["passphrase"] = nullptr;
    }
  }
  object["unzipped"] = outcome.Unzipped;
  object["incomplete"] = item.Incomplete;
  PrintLine(JsonLine(object));
  // Flushed after each object, so a reader sees every line as soon as it is reported.
  FlushStandardOutput();
}

std::string RunReport::PassphraseCounts() const {
  std::string counts;
  // The entries are joined with "; ": two pass phrases opening 5 files and 1 file give "... opened
  // 5 files; ... opened 1 file".
  for (std::size_t index = 0; index < doneByPassphrase_.size(); ++index) {
    const int64_t files = doneByPassphrase_[index];
    counts += std::string(index == 0 ? "" : "; ") + PassphraseName(options_.Passphrase, index) +
              " opened " + std::to_string(files) + " file" + (files == 1 ? "" : "s");
  }
  return counts;
}

nlohmann::json RunReport::PassphraseCountsJson() const {
  nlohmann::json counts = nlohmann::json::array();
  for (std::size_t index = 0; index < doneByPassphrase_.size(); ++index) {
    nlohmann::json count;
    count["passphrase"] = index + 1;
    SetJsonName(count, "source", PassphraseSource(options_.Passphrase, index));
    count["opened"] = doneByPassphrase_[index];
    counts.push_back(count);
  }
  return counts;
}

void RunReport::PrintHints() {
  // A hint line appears only for a nonzero count, using the singular text when the count is 1.
  const auto hint = [](int64_t count, const char* one, const char* many, const char* advice) {
    if (count > 0) {
      (void)std::fprintf(stderr, "ostrel: %lld %s; %s\n", static_cast<long long>(count),
                         count == 1 ? one : many, advice);
    }
  };
  hint(onlyAsVersions_, "file exists only as versions and was skipped",
       "files exist only as versions and were skipped",
       "--versions latest restores the newest version of each, --versions all every version");
  hint(versionsSkipped_, "earlier version skipped", "earlier versions skipped",
       "--versions all restores them");
  hint(incompleteSkipped_, "incomplete transfer skipped", "incomplete transfers skipped",
       "--include-incomplete restores them");
  hint(existingRefused_, "output exists already", "outputs exist already",
       "--skip-existing leaves them alone (to resume a run), --force replaces them");
  hint(existingSkipped_, "existing output left alone", "existing outputs left alone",
       "--force replaces them");
  hint(archivesKept_, "output is an archive the synchronizer made",
       "outputs are archives the synchronizer made", "--unzip restores the files inside");
}

std::string RunReport::SizeText() const {
  // With no unknown sizes, only the byte total is shown. With all sizes unknown, no number is
  // shown. A mix, such as 4 done with 1 unknown, shows the bytes of the other 3 followed by "and 1
  // of unknown size".
  if (sizesUnknown_ == 0)
    return HumanSize(bytes_);
  if (sizesUnknown_ == done_)
    return sizesUnknown_ == 1 ? "size unknown" : "sizes unknown";
  return HumanSize(bytes_) + " and " + std::to_string(sizesUnknown_) + " of unknown size";
}

void RunReport::PrintSummary(const char* verb) {
  // JSON mode prints no summary line and no hints, only the closing pass phrase counts when they
  // are kept.
  if (options_.Json) {
    // The files of each pass phrase have no object of their own: one closing line counts them.
    if (!doneByPassphrase_.empty()) {
      const std::lock_guard lock(mutex_);
      nlohmann::json line;
      line["passphrases"] = PassphraseCountsJson();
      PrintLine(JsonLine(line));
      FlushStandardOutput();
    }
    return;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // Holding the lock keeps Record from changing the counts while the summary line and PrintHints
  // read them.
  const std::lock_guard lock(mutex_);
  progress_.WriteAbove([&] {
    FlushStandardOutput();
    (void)std::fprintf(stderr,
                       "ostrel: %s %lld file%s (%s), skipped %lld, failed %lld, in %.2f s\n", verb,
                       static_cast<long long>(done_), done_ == 1 ? "" : "s", SizeText().c_str(),
                       static_cast<long long>(skipped_), static_cast<long long>(failed_), seconds);
    if (!doneByPassphrase_.empty())
      (void)std::fprintf(stderr, "ostrel: %s\n",
                         EscapeControlCharacters(PassphraseCounts()).c_str());
    PrintHints();
  });
}

}  // namespace ostrel
