// What the command line tells its user before anything runs and how a run's output reads when it
// is captured: help that names every exit status and command, a restore that will not write plain
// files into the backup it reads unless asked, and standard output and error that stay whole
// lines in one file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "tool_fixture.h"

namespace ostrel::testing_support {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(ToolTest, HelpNamesEveryExitStatusAndEveryCommand) {
  const ToolRun help = Ostrel({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_THAT(help.Stdout, HasSubstr("3 when the pass phrase does not open the files"));

  const ToolRun mistyped = Ostrel({"mout", "a", "b"});
  EXPECT_EQ(mistyped.ExitCode, 2);
  EXPECT_THAT(mistyped.Stderr, HasSubstr("did you mean \"mount\"?"));
  EXPECT_THAT(mistyped.Stderr,
              HasSubstr("(commands: decrypt, encrypt, names, verify, key, mount, serve)"));

  // verify reads only final blocks and writes nothing; its help says so, not decrypt's words.
  const ToolRun verify = Ostrel({"verify", "--help"});
  EXPECT_EQ(verify.ExitCode, 0);
  EXPECT_THAT(verify.Stdout, HasSubstr("Only the final block of each file is read"));
  EXPECT_THAT(verify.Stdout, HasSubstr("cannot be detected"));
  EXPECT_THAT(verify.Stdout, Not(HasSubstr("before anything is written")));
}

// A backup tree is a folder the synchronizer watches: plain files written into it may be
// uploaded unencrypted. A restore of a tree needs -o, or --in-place to write there all the same.
TEST_F(ToolTest, ARestoreOfATreeWritesIntoItOnlyWhenAskedTo) {
  std::filesystem::create_directories(PathOf("backup"));
  Write("backup/a.txt.2crypt", EncryptWithLibrary(EncryptionMethod::kRijndael, "a", kPassphrase));
  Write("single.txt.2crypt", EncryptWithLibrary(EncryptionMethod::kRijndael, "s", kPassphrase));

  const ToolRun refused = OstrelKeyed({"decrypt", "-r", "backup"});
  EXPECT_EQ(refused.ExitCode, 2);
  EXPECT_THAT(refused.Stderr, HasSubstr("-o DIR"));
  EXPECT_THAT(refused.Stderr, HasSubstr("--in-place"));
  EXPECT_THAT(refused.Stderr, HasSubstr("upload"));
  EXPECT_FALSE(Exists("backup/a.txt"));

  EXPECT_EQ(OstrelKeyed({"decrypt", "-r", "backup", "--in-place", "-o", "out"}).ExitCode, 2);

  const ToolRun elsewhere = OstrelKeyed({"decrypt", "-r", "backup", "-o", "out"});
  EXPECT_EQ(elsewhere.ExitCode, 0) << elsewhere.Stderr;
  EXPECT_EQ(Read("out/a.txt"), "a");

  const ToolRun inPlace = OstrelKeyed({"decrypt", "-r", "backup", "--in-place"});
  EXPECT_EQ(inPlace.ExitCode, 0) << inPlace.Stderr;
  EXPECT_EQ(Read("backup/a.txt"), "a");

  // A file named on the command line still goes beside itself.
  const ToolRun single = OstrelKeyed({"decrypt", "single.txt.2crypt"});
  EXPECT_EQ(single.ExitCode, 0) << single.Stderr;
  EXPECT_EQ(Read("single.txt"), "s");
}

// -o that is the tree, or a directory below it, writes into the backup all the same, however it
// is spelled: the run is refused before anything is written.
TEST_F(ToolTest, ARestoreRefusesAnOutputDirectoryInsideTheTreeItReads) {
  std::filesystem::create_directories(PathOf("backup/sub"));
  Write("backup/a.txt.2crypt", EncryptWithLibrary(EncryptionMethod::kRijndael, "a", kPassphrase));
  std::filesystem::create_directory_symlink(PathOf("backup"), PathOf("link"));
  std::filesystem::create_directories(PathOf("elsewhere"));
  struct Spelling {
    const char* Output;
    const char* Says;
  };
  const Spelling spellings[] = {
      {"backup", "is the tree backup"},
      {"./backup/", "is the tree backup"},
      {"elsewhere/../backup", "is the tree backup"},
      {"link", "is the tree backup"},
      {"backup/sub", "is inside the tree backup"},
      {"backup/restored", "is inside the tree backup"},
      {"backup/sub/../new/deeper", "is inside the tree backup"},
      {"link/restored", "is inside the tree backup"},
  };
  for (const Spelling& spelling : spellings) {
    SCOPED_TRACE(spelling.Output);
    const ToolRun run = OstrelKeyed({"decrypt", "-r", "backup", "-o", spelling.Output});
    EXPECT_EQ(run.ExitCode, 2) << run.Stderr;
    EXPECT_THAT(run.Stderr, HasSubstr(spelling.Says));
    EXPECT_THAT(run.Stderr, HasSubstr("upload"));
  }
  // Through the link the tree is the same one.
  EXPECT_EQ(OstrelKeyed({"decrypt", "-r", "link", "-o", "backup/restored"}).ExitCode, 2);
  const std::vector<std::string> backup = {"a.txt.2crypt", "sub"};
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(PathOf("backup")))
    left.push_back(std::filesystem::relative(entry.path(), PathOf("backup")).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, backup) << "written into the backup";

  // Encrypting, outputs below the tree would be walked into; the tree itself is where they go
  // without -o.
  std::filesystem::create_directories(PathOf("plain"));
  Write("plain/p.txt", "p");
  const ToolRun below = OstrelKeyed({"encrypt", "-r", "plain", "-o", "plain/encrypted"});
  EXPECT_EQ(below.ExitCode, 2) << below.Stderr;
  EXPECT_THAT(below.Stderr, HasSubstr("-o plain/encrypted is inside the tree plain"));
  EXPECT_FALSE(Exists("plain/encrypted"));
  const ToolRun itself = OstrelKeyed({"encrypt", "-r", "plain", "-o", "plain"});
  EXPECT_EQ(itself.ExitCode, 0) << itself.Stderr;
  EXPECT_TRUE(Exists("plain/p.txt.2crypt"));
}

// Mistakes in the options are told in the terms of the options, before anything is written.
TEST_F(ToolTest, OptionMistakesAreToldInTheirOwnTerms) {
  std::filesystem::create_directories(PathOf("backup"));
  Write("backup/x.2crypt", EncryptWithLibrary(EncryptionMethod::kRijndael, "x", kPassphrase));
  Write("a/x", "a");
  Write("b/x", "b");
  struct Mistake {
    std::vector<std::string> Arguments;
    const char* Says;
  };
  const Mistake mistakes[] = {
      {{"decrypt", "-r", "backup", "-o", "out", "--versions", "latset"},
       "--versions: choose current, latest or all"},
      {{"decrypt", "-r", "backup", "-o", "out", "--versions", "1"},
       "--versions: choose current, latest or all"},
      {{"encrypt", "-r", "a", "b", "-o", "out"}, "encrypt each tree into a -o of its own"},
  };
  for (const Mistake& mistake : mistakes) {
    SCOPED_TRACE(mistake.Arguments.back());
    const ToolRun run = OstrelKeyed(mistake.Arguments);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_THAT(run.Stderr, HasSubstr(mistake.Says));
    EXPECT_THAT(run.Stderr, Not(HasSubstr("FAILED")));
    EXPECT_FALSE(Exists("out"));
  }
}

// "--dry-run > all.log 2>&1": every line of the file is a whole listing line or a whole message,
// and a plan made without the pass phrase does not pass unknown sizes off as 0 bytes.
TEST_F(ToolTest, ADryRunCapturedWithItsMessagesKeepsEveryLineWholeAndSizesUnknown) {
  std::filesystem::create_directories(PathOf("backup"));
  // Enough lines that standard output is written in several pieces.
  for (int i = 0; i < 200; ++i)
    Write("backup/file-with-a-longish-name-" + std::to_string(i) + ".txt.2crypt",
          std::string(32, 'x'));

  const ProcessResult run =
      RunProcess("/bin/sh", {"-c", kOstrel + " decrypt -r backup -o out --dry-run >all.log 2>&1"},
                 directory_.Path().string());
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;

  std::istringstream log(Read("all.log"));
  std::string line;
  int listed = 0;
  std::string summary;
  while (std::getline(log, line)) {
    const bool listing = line.find(" -> ") != std::string::npos;
    const bool message = line.starts_with("ostrel: ");
    EXPECT_NE(listing, message) << "a line spliced from both streams: " << line;
    EXPECT_EQ(line.find("ostrel:"), message ? 0 : std::string::npos) << line;
    listed += listing ? 1 : 0;
    if (line.starts_with("ostrel: would write"))
      summary = line;
  }
  EXPECT_EQ(listed, 200);
  EXPECT_THAT(summary, HasSubstr("would write 200 files (sizes unknown)"));
  EXPECT_THAT(summary, Not(HasSubstr("0 B")));
}

// A refusal among the listing lines comes at its file's place, captured in one file: the lines
// written before it to standard output reach the file first.
TEST_F(ToolTest, ADryRunCapturedWithARefusedFileKeepsTheLinesInTheFilesOrder) {
  const std::vector<std::string> names = {"a1.txt", "a2.txt", "a3.txt", "m.d20230230-t000000.txt",
                                          "z1.txt", "z2.txt"};
  for (const std::string& name : names)
    Write("backup/" + name + ".2crypt", std::string(32, 'x'));
  const ProcessResult run =
      RunProcess("/bin/sh", {"-c", kOstrel + " decrypt -r backup -o out --dry-run >all.log 2>&1"},
                 directory_.Path().string());
  EXPECT_EQ(run.ExitCode, 1);
  std::vector<std::string> lines;
  std::istringstream log(Read("all.log"));
  for (std::string line; std::getline(log, line);)
    lines.push_back(line);
  ASSERT_EQ(lines.size(), names.size() + 1) << Read("all.log");
  for (std::size_t index = 0; index < names.size(); ++index) {
    const std::string input = "backup/" + names[index] + ".2crypt";
    EXPECT_TRUE(lines[index].starts_with(input + " -> ") ||
                lines[index].starts_with("ostrel: " + input + ": "))
        << "line " << index << ": " << lines[index];
  }
  EXPECT_THAT(lines[3], HasSubstr("ostrel: backup/m.d20230230-t000000.txt.2crypt: "));
  EXPECT_THAT(lines.back(), HasSubstr("ostrel: would write 5 files"));
}

}  // namespace
}  // namespace ostrel::testing_support
