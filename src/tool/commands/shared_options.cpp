/*
 * Binds the options shared by several commands to fields of PassphraseChoice, BatchOptions and
 * ShowSettings on a CLI11 subcommand, and checks after parsing the rules that span several
 * options. The Add functions run while the command line is set up; the Check functions run on the
 * filled fields and stop at the first broken rule by throwing std::invalid_argument through
 * RefuseUsage. The --other-passphrase options write nothing on their own: each one met appends to
 * choice.Others as it is parsed. Options this build cannot honour stay parseable but drop out of
 * the help through Unoffered.
 */
#include "tool/commands/shared_options.h"

#include <CLI/CLI.hpp>

#include <map>
#include <stdexcept>

#include "platform/file_status.h"
#include "platform/tool_features.h"
#include "tool/backup/path_patterns.h"
#include "tool/keys/passphrase_input.h"
#include "tool/keys/passphrase_judgement.h"
#include "tool/mount/shown_directory.h"

namespace ostrel {
namespace {

// Descriptor 0: a --passphrase-fd of 0, or a file with the same identity as what descriptor 0 is,
// means the pass phrase comes from standard input.
constexpr int kStandardInput = 0;

// What this build can do beyond files: --unzip needs an archive library; a build without one
// says so instead of offering it.
constexpr bool kArchivesAvailable = OSTREL_WITH_ARCHIVES != 0;

// Help reads as prose: the option's own text says what values it takes.
CLI::Validator Quiet(CLI::Validator validator) {
  // CLI11 adds a validator's description to the option's help line; an empty one adds nothing
  // there.
  validator.description("");
  return validator;
}

// Whether the pass phrase source is standard input under another name.
bool ReadsStandardInput(const PassphraseChoice& passphrase) {
  // --passphrase-fd 0 is standard input itself, whatever it is connected to.
  if (passphrase.Descriptor && *passphrase.Descriptor == kStandardInput)
    return true;
  // An environment variable, or no source at all, never reads standard input.
  if (!passphrase.File)
    return false;
  const std::string& file = *passphrase.File;
  // The common spellings are matched by name first, with no system call; "-" is this tool's own
  // spelling for standard input.
  if (file == "-" || file == "/dev/stdin" || file == "/dev/fd/0" || file == "/proc/self/fd/0")
    return true;
  // A name for the very pipe or file that standard input is.
  const FileStatus input = StatusOfHandle(kStandardInput);
  // Otherwise the named file is compared with what descriptor 0 is, so that --passphrase-file
  // data.txt with < data.txt also answers true; when descriptor 0 cannot be queried, the answer is
  // false.
  return input.Error == 0 && StatusOfPath(file).IsSameFileAs(input);
}

// --versions of every command: the value by its name only, turned into the choice's number,
// which is what the option reads.
CLI::Validator VersionChoiceByName() {
  return CLI::Validator(
      [](std::string& value) {
        // The lookup is exact, so case counts: "Latest" gets the message rather than a value.
        const auto found = VersionChoicesByName().find(value);
        if (found == VersionChoicesByName().end())
          return std::string("choose current, latest or all");
        // The name becomes the decimal number of the enum value, and CLI11 then converts that text
        // into the option's VersionChoice field.
        value = std::to_string(static_cast<int>(found->second));
        return std::string();
      },
      "");
}

}  // namespace

CLI::Option* Unoffered(CLI::Option* option, bool available) {
  // In CLI11 an empty group hides the option from the help, but it still parses, so its use
  // reaches a check that can give the reason.
  return available ? option : option->group("");
}

void AddPathsArgument(CLI::App& command, std::vector<std::string>& paths, const char* text) {
  // An empty type name prints no placeholder after PATH; required means a command without any path
  // is a parse error.
  command.add_option("PATH", paths, text)->required()->type_name("");
}

// CLI11 accepts all three sources together; only CheckPassphraseChoice, run after parsing, refuses
// more than one.
void AddPassphraseOptions(CLI::App& command, PassphraseChoice& choice) {
  command
      .add_option("--passphrase-file", choice.File,
                  "read the pass phrase from the first line of FILE (\"-\": standard input)")
      ->type_name("FILE");
  command
      .add_option("--passphrase-env", choice.EnvironmentVariable,
                  "take the pass phrase from the environment variable VAR")
      ->type_name("VAR");
  // Where kPassphraseDescriptors is false the option is hidden, and CheckPassphraseChoice refuses
  // it with the alternatives.
  Unoffered(command
                .add_option("--passphrase-fd", choice.Descriptor,
                            "read the pass phrase from the first line of file descriptor N")
                ->type_name("N")
                ->check(Quiet(CLI::NonNegativeNumber)),
            kPassphraseDescriptors);
  // The value "auto" is compared with kAutomaticCodePage in CheckPassphraseChoice, which refuses
  // it when other pass phrases are given.
  command
      .add_option("--codepage", choice.CodePage,
                  "convert the pass phrase from this system's encoding to the 8-bit code page "
                  "NAME (such as cp1252) that the encrypting machine used; auto: the common code "
                  "page that opens the files tried (not when encrypting)")
      ->type_name("NAME");
}

void AddOtherPassphraseOptions(CLI::App& command, PassphraseChoice& choice) {
  // Repeatable, and kept in the order given across all three: the order decides which pass
  // phrase a file is opened by when more than one would open it.
  command
      .add_option_function<std::string>(
          "--other-passphrase-file",
          [&choice](const std::string& file) {
            // trigger_on_parse runs this callback at each occurrence, so the three kinds
            // interleave in command-line order: --other-passphrase-env A --other-passphrase-file f
            // gives Others = [A, f]. TakeLast only concerns the option's own stored value; the
            // order lives in Others.
            choice.Others.push_back({file, {}, {}});
          },
          "one more pass phrase, from the first line of FILE, for files the first one does not "
          "open (a backup under a changed pass phrase); may be given again. Each file is opened "
          "by the first pass phrase, in the order given, that opens its final block; each pass "
          "phrase is judged on its own files and must open some of those tried")
      ->type_name("FILE")
      ->trigger_on_parse()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  command
      .add_option_function<std::string>(
          "--other-passphrase-env",
          [&choice](const std::string& name) {
            // Each entry carries exactly one of file, variable and descriptor; the other two stay
            // empty.
            choice.Others.push_back({{}, name, {}});
          },
          "one more pass phrase, from the environment variable VAR, as --other-passphrase-file")
      ->type_name("VAR")
      ->trigger_on_parse()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  Unoffered(command
                .add_option_function<int>(
                    "--other-passphrase-fd",
                    [&choice](const int& descriptor) {
                      // On platforms without descriptors the entry is still appended, and
                      // CheckPassphraseChoice then refuses it.
                      choice.Others.push_back({{}, {}, descriptor});
                    },
                    "one more pass phrase, from the first line of file descriptor N, as "
                    "--other-passphrase-file")
                ->type_name("N")
                ->check(Quiet(CLI::NonNegativeNumber))
                ->trigger_on_parse()
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast),
            kPassphraseDescriptors);
}

void AddJudgementOptions(CLI::App& command, PassphraseChoice& choice) {
  // Setting this flag never lets a pass phrase judged wrong through; it only lifts the refusal of
  // one that is merely unproven.
  command.add_flag(kAcceptUnprovenOption, choice.AcceptUnproven,
                   "go on with a pass phrase that the files tried cannot prove right: in a run of "
                   "more than one file, one that opens fewer than two distinct final blocks, as "
                   "in a backup of empty files (a wrong pass phrase opens one about once in 255); "
                   "one judged wrong is refused all the same");
}

void AddJobsOption(CLI::App& command, unsigned& jobs, const char* text) {
  // Values outside 1 to 64, or that are not numbers, are refused by CLI11 while parsing; left
  // unset, the field keeps whatever default the caller gave it.
  command.add_option("-j,--jobs", jobs, text)->type_name("N")->check(Quiet(CLI::Range(1U, 64U)));
}

void AddBatchOptions(CLI::App& command, BatchOptions& options, ProgressFlags& progress) {
  command.add_flag("-r,--recursive", options.Recursive, "work on every file below each directory");
  command
      .add_option("-o,--output-dir", options.OutputDirectory,
                  "write the outputs under DIR, mirroring the tree below each PATH")
      ->type_name("DIR");
  command.add_flag("-f,--force", options.Force, "replace existing output files");
  command.add_flag("--skip-existing", options.SkipExisting,
                   "leave outputs that exist alone and count them (for runs that resume)");
  command.add_flag("-p,--preserve", options.Preserve,
                   "give each output its input's permission bits (and, when encrypting, its "
                   "modification time)");
  command.add_flag("--dry-run", options.DryRun, "print what would be written; write nothing");
  command.add_flag("--no-sync", options.NoSync,
                   "do not wait for each output to reach the disk before reporting it done");
  AddJobsOption(command, options.Jobs, "work on N files at once (default: one per processor)");
  command.add_flag("--fail-fast", options.FailFast, "stop at the first file that fails");
  command.add_flag("--progress", progress.On, "show a progress line on standard error");
  // Both flags may be given at once; ChooseProgress turns that into a usage error.
  command.add_flag("--no-progress", progress.Off, "show no progress line");
  command.add_flag("--json", options.Json,
                   "print one JSON object per file on standard output instead of the summary");
}

const std::map<std::string, VersionChoice>& VersionChoicesByName() {
  // A function-local static is built on first use, once, even with several threads;
  // VersionChoiceByName and both --versions options read this one map.
  static const std::map<std::string, VersionChoice> kByName{{"current", VersionChoice::Current},
                                                            {"latest", VersionChoice::Latest},
                                                            {"all", VersionChoice::All}};
  return kByName;
}

void AddRestoreOptions(CLI::App& command, BatchOptions& options) {
  // A value that is not one of the map's names is refused while parsing, with the message from
  // VersionChoiceByName.
  command
      .add_option("--versions", options.Versions,
                  "which copies of a file to restore: current (the copy without a time stamp, "
                  "the default), latest (the current copy, else the newest version) or all "
                  "(versions under their names with the stamp kept)")
      ->type_name("WHICH")
      ->transform(VersionChoiceByName());
  command.add_flag("--no-times", options.NoTimes,
                   "leave outputs the time of writing instead of the time of the name's stamp "
                   "or of the encrypted file");
  command.add_flag("--stamp-utc", options.StampUtc,
                   "read the time stamps in names as UTC rather than local time");
  // Hidden in builds without an archive library; CheckRestoreOptions then refuses its use with the
  // reason.
  Unoffered(command.add_flag("--unzip", options.Unzip,
                             "extract the one file of each archive the synchronizer made, "
                             "instead of writing NAME.zip"),
            kArchivesAvailable);
  command.add_flag("--include-incomplete", options.IncludeIncomplete,
                   "restore the incomplete transfers of trees too (with a warning)");
  // Without extra arguments each --include takes one pattern, so a word after the pattern parses
  // as a PATH instead of a second pattern.
  command
      .add_option("--include", options.Includes,
                  "restore only outputs whose path below its tree matches PATTERN (repeatable; "
                  "\"*\", \"?\", \"[...]\", \"**\" for any directories)")
      ->type_name("PATTERN")
      ->allow_extra_args(false);
  command
      .add_option("--exclude", options.Excludes,
                  "restore no output whose path below its tree matches PATTERN (repeatable; "
                  "wins over --include)")
      ->type_name("PATTERN")
      ->allow_extra_args(false);
}

void AddShowOptions(CLI::App& command, ShowSettings& settings) {
  // Same name and transform as in AddRestoreOptions, so both accept exactly current, latest and
  // all.
  command
      .add_option("--versions", settings.Versions,
                  "which copies to show: current (names without a time stamp), latest (also "
                  "the newest version of a file without a current copy) or all (every version, "
                  "its stamp kept in its name)")
      ->type_name("current|latest|all")
      ->transform(VersionChoiceByName());
  command.add_flag("--show-plain", settings.ShowPlain,
                   "also show the files that are not encrypted, as they are");
  command.add_flag("--include-incomplete", settings.IncludeIncomplete,
                   "also show the incomplete transfers (files the synchronizer had not finished "
                   "copying; they may be cut short)");
  command.add_flag("--verbose", settings.Verbose,
                   "log every entry left out with its reason, each earlier version too (else "
                   "earlier versions are counted)");
}

void AddMethodOption(CLI::App& command, EncryptionMethod& method, const char* text) {
  // The check accepts only the numbers of the two ciphers; Quiet keeps the member list out of the
  // help, where the type name already shows 1|2.
  command.add_option("--method", method, text)
      ->type_name("1|2")
      ->check(Quiet(CLI::IsMember({MethodNumber(EncryptionMethod::kTripleDes),
                                   MethodNumber(EncryptionMethod::kRijndael)})));
}

void RefuseUsage(const std::string& reason) {
  // Throwing lets each check end at its first broken rule without returning a status; the caller
  // turns the exception into a usage error.
  throw std::invalid_argument(reason);
}

ProgressChoice ChooseProgress(const ProgressFlags& progress) {
  // Neither flag gives Automatic, which is left for the run to decide; both together are refused.
  if (progress.On && progress.Off)
    RefuseUsage("--progress and --no-progress exclude each other");
  return progress.On    ? ProgressChoice::On
         : progress.Off ? ProgressChoice::Off
                        : ProgressChoice::Automatic;
}

void CheckPassphraseChoice(const PassphraseChoice& choice) {
  // This runs before the count, so --passphrase-fd on a platform without descriptors gets this
  // reason even when two sources are given.
  if (!kPassphraseDescriptors && choice.Descriptor)
    RefuseUsage(
        "--passphrase-fd is not available on this platform: use --passphrase-file or "
        "--passphrase-env");
  // Zero sources passes this check; only more than one is refused.
  const int sources =
      (choice.File ? 1 : 0) + (choice.EnvironmentVariable ? 1 : 0) + (choice.Descriptor ? 1 : 0);
  if (sources > 1)
    RefuseUsage("give at most one of --passphrase-file, --passphrase-env and --passphrase-fd");
  // The platform rule is applied to each other pass phrase in turn; the first one given by
  // descriptor ends the check.
  for (const OtherPassphrase& other : choice.Others) {
    if (!kPassphraseDescriptors && other.Descriptor)
      RefuseUsage(
          "--other-passphrase-fd is not available on this platform: use "
          "--other-passphrase-file or --other-passphrase-env");
  }
  // Each reading of several pass phrases would have to be judged against each other one.
  if (!choice.Others.empty() && choice.CodePage == kAutomaticCodePage)
    RefuseUsage(
        "--codepage auto judges one pass phrase: name the code page when giving other pass "
        "phrases");
}

void CheckStandardInputUse(const BatchOptions& options) {
  bool readsStandardInput = false;
  // Every path is scanned, so "-" is found in any position, not only the first.
  for (const std::string& path : options.Paths) {
    if (path == "-")
      readsStandardInput = true;
  }
  if (!readsStandardInput)
    return;
  // For example, decrypt - notes.txt is refused: standard input streams alone.
  if (options.Paths.size() != 1)
    RefuseUsage("\"-\" (standard input) must be the only PATH");
  // Standard input has no name whose suffix could tell the cipher, so a method left at kNone is
  // refused for decrypt and verify; encrypt is not checked here.
  if (options.Command == BatchCommand::Decrypt && options.Method == EncryptionMethod::kNone)
    RefuseUsage("decrypting standard input needs --method 1 or --method 2");
  if (options.Command == BatchCommand::Verify && options.Method == EncryptionMethod::kNone)
    RefuseUsage("verifying standard input needs --method 1 or --method 2");
  if (options.Recursive || options.OutputDirectory || options.DryRun)
    RefuseUsage(
        "\"-\" streams standard input to standard output: -r, -o and --dry-run do not apply");
  // Checked last, after the rules that need no system call, since this one may query the status of
  // the pass phrase file and of descriptor 0.
  if (ReadsStandardInput(options.Passphrase))
    RefuseUsage("standard input cannot carry both the pass phrase and the data");
}

void CheckRestoreOptions(const BatchOptions& options) {
  // Without an archive library the hidden --unzip parses but is refused here.
  if (!kArchivesAvailable && options.Unzip)
    RefuseUsage("--unzip is not available in this build: it cannot read archives");
  // Reading every pattern now turns a mistyped one into a usage error before anything runs.
  (void)PathSelection(options.Includes, options.Excludes);
}

void CheckBatchOptions(const BatchOptions& options) {
  // An empty name would put the outputs in the working directory, which nobody asked for.
  if (options.OutputDirectory && options.OutputDirectory->empty())
    RefuseUsage("-o needs a directory name");
  // One replaces existing outputs and the other leaves them alone, so the two together are
  // refused.
  if (options.Force && options.SkipExisting)
    RefuseUsage("--force and --skip-existing exclude each other");
}

}  // namespace ostrel
