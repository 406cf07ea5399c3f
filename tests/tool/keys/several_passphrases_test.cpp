// A backup made under a pass phrase that was changed holds files under each. Given both, a run
// opens each file by the pass phrase that opens it, judges each pass phrase on its own files, and
// says how many each opened; a second pass phrase that is wrong or mistyped writes nothing.
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tool_fixture.h"

namespace ostrel::testing_support {
namespace {

using ::testing::HasSubstr;

constexpr const char* kOlder = "the older phrase";

// Files under the current pass phrase (kPassphrase, both methods) in new/, and under the older
// one in old/; the older pass phrase is in older.txt.
class SeveralPassphrasesTest : public ToolTest {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 4; ++i) {
      Add("new/n" + std::to_string(i),
          i == 2 ? EncryptionMethod::kTripleDes : EncryptionMethod::kRijndael, kPassphrase, i);
      Add("old/o" + std::to_string(i), EncryptionMethod::kRijndael, kOlder, 10 + i);
    }
    Write("older.txt", std::string(kOlder) + "\n");
  }

  void Add(const std::string& plainName, EncryptionMethod method, const char* passphrase,
           int seed) {
    const std::string plain = PatternBytes(static_cast<std::size_t>(23 * seed), seed);
    const std::string encrypted = EncryptWithLibrary(method, plain, passphrase);
    Write("backup/" + plainName + CipherMethodFor(method).Suffix, encrypted);
    plains_[plainName] = plain;
    encrypted_["backup/" + plainName + CipherMethodFor(method).Suffix] = encrypted;
  }

  // The JSON objects of standard output, one a line.
  static std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
      lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  std::map<std::string, std::string> plains_;     // by plain name below backup/
  std::map<std::string, std::string> encrypted_;  // by path of the encrypted file
};

constexpr const char* kCounts =
    "ostrel: pass phrase 1 (--passphrase-env OSTREL_PW) opened 4 files; pass phrase 2 "
    "(--other-passphrase-file older.txt) opened 4 files\n";

TEST_F(SeveralPassphrasesTest, BothPassphrasesRestoreEveryFileAndTheReportCountsEach) {
  // A dry run tells every file's plain size, under whichever pass phrase opens it.
  const ToolRun dry = OstrelKeyed({"decrypt", "-r", "backup", "-o", "out", "--dry-run",
                                   "--other-passphrase-file", "older.txt"});
  EXPECT_EQ(dry.ExitCode, 0) << dry.Stderr;
  EXPECT_THAT(dry.Stdout, HasSubstr("backup/old/o2.2crypt -> out/old/o2 (" +
                                    std::to_string(plains_.at("old/o2").size()) + " bytes)"));
  EXPECT_THAT(dry.Stderr, HasSubstr(kCounts));
  EXPECT_FALSE(Exists("out"));

  const ToolRun run =
      OstrelKeyed({"decrypt", "-r", "backup", "-o", "out", "--other-passphrase-file", "older.txt"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(TreeOf("out"), plains_);
  EXPECT_THAT(run.Stderr, HasSubstr(kCounts));

  // In the other order, a run that resumes writes the rest.
  for (const char* name : {"out/old/o3", "out/old/o4", "out/new/n1", "out/new/n3"})
    std::filesystem::remove(PathOf(name));
  const ToolRun resumed =
      Ostrel({"decrypt", "-r", "backup", "-o", "out", "--skip-existing", "--passphrase-file",
              "older.txt", "--other-passphrase-env", "OSTREL_PW"});
  EXPECT_EQ(resumed.ExitCode, 0) << resumed.Stderr;
  EXPECT_EQ(TreeOf("out"), plains_);
  EXPECT_THAT(resumed.Stderr,
              HasSubstr("pass phrase 1 (--passphrase-file older.txt) opened 2 files; pass phrase 2 "
                        "(--other-passphrase-env OSTREL_PW) opened 2 files\n"));
}

TEST_F(SeveralPassphrasesTest, SingleFilesAreEachOpenedByTheirOwnPassphrase) {
  const ToolRun run = OstrelKeyed({"decrypt", "backup/new/n1.2crypt", "backup/new/n2.1crypt",
                                   "backup/old/o1.2crypt", "backup/old/o2.2crypt",
                                   "--other-passphrase-file", "older.txt"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  for (const char* name : {"new/n1", "new/n2", "old/o1", "old/o2"})
    EXPECT_EQ(Read(std::string("backup/") + name), plains_.at(name)) << name;
}

TEST_F(SeveralPassphrasesTest, JsonGivesEachFilesPassphraseAndTheCountsInOrderGiven) {
  // Options of both kinds, interleaved: their order on the command line is the order of trial.
  Write("also-older.txt", std::string(kOlder) + "\n");
  const ToolRun run =
      Ostrel({"decrypt", "-r", "backup", "-o", "out", "--json", "--passphrase-file", "older.txt",
              "--other-passphrase-env", "OSTREL_PW", "--other-passphrase-file", "also-older.txt"});
  // The third opens nothing the first does not: refused as a mistaken pass phrase would be.
  EXPECT_EQ(run.ExitCode, 3) << run.Stderr;
  EXPECT_THAT(run.Stderr,
              HasSubstr("pass phrase 3 (--other-passphrase-file also-older.txt) opens none of "
                        "the 8 files tried that an earlier pass phrase does not open"));
  EXPECT_FALSE(Exists("out"));

  const ToolRun good =
      Ostrel({"decrypt", "-r", "backup", "-o", "out", "--json", "--passphrase-file", "older.txt",
              "--other-passphrase-env", "OSTREL_PW"});
  ASSERT_EQ(good.ExitCode, 0) << good.Stderr;
  const std::vector<nlohmann::json> lines = JsonLines(good.Stdout);
  ASSERT_EQ(lines.size(), 9U) << good.Stdout;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string input = lines[i]["input"];
    EXPECT_EQ(lines[i]["passphrase"], input.find("/old/") != std::string::npos ? 1 : 2) << input;
  }
  EXPECT_EQ(lines.back(), nlohmann::json::parse(R"({"passphrases": [
      {"passphrase": 1, "source": "--passphrase-file older.txt", "opened": 4},
      {"passphrase": 2, "source": "--other-passphrase-env OSTREL_PW", "opened": 4}]})"));
}

TEST_F(SeveralPassphrasesTest, AWrongOrMistypedPassphraseAmongThemWritesNothing) {
  const std::string& olderFile = encrypted_.at("backup/old/o1.2crypt");
  const std::string lucky = WrongPassphraseOpeningByChance(EncryptionMethod::kRijndael, olderFile);
  int luckyOpens = 0;
  for (const auto& [name, encrypted] : encrypted_) {
    if (name.find("/old/") != std::string::npos)
      luckyOpens += FinalBlockOpens(EncryptionMethod::kRijndael, encrypted, lucky) ? 1 : 0;
  }
  ASSERT_EQ(luckyOpens, 1);
  Write("lucky.txt", lucky + "\n");
  Write("typo.txt", "the older phrasE\n");
  const struct {
    const char* Name;
    std::vector<std::string> Options;
    const char* Said;
  } kCases[] = {
      {"a mistyped second",
       {"--passphrase-env", "OSTREL_PW", "--other-passphrase-file", "typo.txt"},
       "pass phrase 2 (--other-passphrase-file typo.txt) opens none of the 8 files tried that an "
       "earlier pass phrase does not open\n"},
      {"a mistyped first",
       {"--passphrase-file", "typo.txt", "--other-passphrase-env", "OSTREL_PW"},
       "pass phrase 1 (--passphrase-file typo.txt) opens none of the 8 files tried\n"},
      {"a second that opens one of the other files by chance",
       {"--passphrase-env", "OSTREL_PW", "--other-passphrase-file", "lucky.txt"},
       "pass phrase 2 (--other-passphrase-file lucky.txt) opens 1 of 4 files tried\n"},
  };
  for (const auto& testCase : kCases) {
    SCOPED_TRACE(testCase.Name);
    for (const char* command : {"decrypt", "verify"}) {
      SCOPED_TRACE(command);
      std::vector<std::string> arguments = {command, "-r", "backup"};
      if (std::string(command) == "decrypt")
        arguments.insert(arguments.end(), {"-o", "out", "--force"});
      arguments.insert(arguments.end(), testCase.Options.begin(), testCase.Options.end());
      const ToolRun run = Ostrel(arguments);
      EXPECT_EQ(run.ExitCode, 3) << run.Stderr;
      EXPECT_THAT(run.Stderr, HasSubstr(testCase.Said));
      EXPECT_EQ(run.Stdout, "");
      EXPECT_FALSE(Exists("out"));
    }
  }
}

// One final block is too little to tell a pass phrase from a wrong one in a run of many files, even
// when it is the only block of that pass phrase's files: the sample may stand for many more.
TEST_F(SeveralPassphrasesTest, APassphraseWithOneFinalBlockOfItsOwnIsNotProvenRight) {
  for (int i = 2; i <= 4; ++i)
    std::filesystem::remove(PathOf("backup/old/o" + std::to_string(i) + ".2crypt"));
  const std::vector<std::string> arguments = {
      "decrypt", "-r", "backup", "-o", "out", "--other-passphrase-file", "older.txt"};
  const ToolRun refused = OstrelKeyed(arguments);
  EXPECT_EQ(refused.ExitCode, 3) << refused.Stderr;
  EXPECT_THAT(refused.Stderr, HasSubstr("pass phrase 2 (--other-passphrase-file older.txt) opens 1 "
                                        "of 1 file tried: too little to tell it from a wrong pass "
                                        "phrase"));
  EXPECT_FALSE(Exists("out"));

  std::vector<std::string> accepted = arguments;
  accepted.push_back("--accept-unproven-passphrase");
  const ToolRun run = OstrelKeyed(accepted);
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(Read("out/old/o1"), plains_.at("old/o1"));
}

TEST_F(SeveralPassphrasesTest, VerifyWithBothSaysAllGoodAndCountsEach) {
  const ToolRun run =
      OstrelKeyed({"verify", "-r", "backup", "--other-passphrase-file", "older.txt"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_THAT(run.Stderr, HasSubstr("all good: the pass phrases open all 8 files checked"));
  EXPECT_THAT(run.Stderr, HasSubstr(kCounts));

  const ToolRun json =
      OstrelKeyed({"verify", "-r", "backup", "--json", "--other-passphrase-file", "older.txt"});
  EXPECT_EQ(json.ExitCode, 0) << json.Stderr;
  const nlohmann::json summary = JsonLines(json.Stdout).back()["summary"];
  EXPECT_EQ(summary["passed"], 8);
  EXPECT_EQ(summary["passphrases"][0]["opened"], 4);
  EXPECT_EQ(summary["passphrases"][1]["opened"], 4);
  EXPECT_EQ(summary["passphrases"][1]["source"], "--other-passphrase-file older.txt");
}

// Where several pass phrases cannot be told apart or judged, the command line is refused before
// anything is read.
TEST_F(SeveralPassphrasesTest, RunsThatTakeOnePassphraseRefuseOthers) {
  Write("mnt/.keep", "");
  const struct {
    std::vector<std::string> Arguments;
    const char* Said;
  } kCases[] = {
      {{"decrypt", "-", "--method", "2"}, "standard input is decrypted as it comes"},
      {{"verify", "-", "--method", "2"}, "standard input is checked under one pass phrase"},
      {{"decrypt", "-r", "backup", "-o", "out", "--codepage", "auto"},
       "--codepage auto judges one pass phrase"},
      {{"mount", "backup", "mnt"}, "--other-passphrase-file"},
      {{"serve", "backup"}, "--other-passphrase-file"},
  };
  for (const auto& testCase : kCases) {
    SCOPED_TRACE(testCase.Arguments.front() + " " + testCase.Arguments[1]);
    std::vector<std::string> arguments = testCase.Arguments;
    arguments.insert(arguments.end(), {"--other-passphrase-file", "older.txt"});
    const ToolRun run = OstrelKeyed(arguments);
    EXPECT_EQ(run.ExitCode, 2) << run.Stderr;
    EXPECT_THAT(run.Stderr, HasSubstr(testCase.Said));
    EXPECT_FALSE(Exists("out"));
  }
}

}  // namespace
}  // namespace ostrel::testing_support
