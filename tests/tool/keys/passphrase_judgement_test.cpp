// One judgement of the pass phrase per run, whatever its source: a wrong pass phrase that opens a
// file by chance writes nothing, a right one with damaged files restores the rest and names them,
// and verify gives the same three answers.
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
using ::testing::Not;

// A backup of nine files in three directories, both methods; the last file is the one a wrong
// pass phrase is found to open by chance.
class JudgementTest : public ToolTest {
 protected:
  void SetUp() override {
    for (const char* directory : {"a", "b", "c"}) {
      for (int i = 1; i <= 3; ++i) {
        const EncryptionMethod method =
            i == 2 ? EncryptionMethod::kTripleDes : EncryptionMethod::kRijndael;
        const std::string plain = PatternBytes(static_cast<std::size_t>(40 * i), i) + directory;
        const std::string name = std::string("backup/") + directory + "/f" + std::to_string(i) +
                                 CipherMethodFor(method).Suffix;
        files_[name] = {method, EncryptWithLibrary(method, plain, kPassphrase), plain};
        Write(name, files_[name].Encrypted);
      }
    }
  }

  // The plain file of each encrypted one, by its path below backup/.
  std::map<std::string, std::string> PlainTree() const {
    std::map<std::string, std::string> tree;
    for (const auto& [name, file] : files_) {
      std::string plain = name.substr(std::string("backup/").size());
      plain.resize(plain.rfind('.'));
      tree[plain] = file.Plain;
    }
    return tree;
  }

  // How many of the files a pass phrase opens.
  int Opened(const std::string& passphrase) const {
    int opened = 0;
    for (const auto& [name, file] : files_)
      opened += FinalBlockOpens(file.Method, file.Encrypted, passphrase) ? 1 : 0;
    return opened;
  }

  // Replaces a file with a copy whose final block no longer opens under the right pass phrase.
  void Damage(const std::string& name) {
    const File& file = files_.at(name);
    for (int mask = 1; mask < 256; ++mask) {
      std::string damaged = file.Encrypted;
      damaged.back() = static_cast<char>(damaged.back() ^ mask);
      if (!FinalBlockOpens(file.Method, damaged, kPassphrase)) {
        Write(name, damaged);
        return;
      }
    }
    FAIL() << "no damage found that the check sees";
  }

  struct File {
    EncryptionMethod Method = EncryptionMethod::kRijndael;
    std::string Encrypted;
    std::string Plain;
  };
  std::map<std::string, File> files_;
};

TEST_F(JudgementTest, AWrongPassphraseThatOpensAFileByChanceWritesNothingFromAnySource) {
  const File& last = files_.at("backup/c/f3.2crypt");
  const std::string lucky = WrongPassphraseOpeningByChance(last.Method, last.Encrypted);
  const int opened = Opened(lucky);
  ASSERT_GE(opened, 1);
  ASSERT_LT(2 * opened, 9);
  Write("phrase.txt", lucky + "\n");
  const struct {
    const char* Name;
    std::vector<std::string> Options;
    std::vector<std::pair<std::string, std::string>> Environment;
    std::string Descriptor3;
  } kSources[] = {
      {"file", {"--passphrase-file", "phrase.txt"}, {}, ""},
      {"environment", {"--passphrase-env", "PW"}, {{"PW", lucky}}, ""},
      {"descriptor", {"--passphrase-fd", "3"}, {}, lucky + "\n"},
  };
  const std::string judged = "ostrel: the pass phrase opens " + std::to_string(opened) +
                             " of 9 files tried; nothing was written\n";
  for (const auto& source : kSources) {
    SCOPED_TRACE(source.Name);
    for (const char* mode : {"restore", "dry run"}) {
      SCOPED_TRACE(mode);
      ToolCall call;
      call.Arguments = {"decrypt", "-r", "backup", "-o", "out"};
      if (std::string(mode) == "dry run")
        call.Arguments.push_back("--dry-run");
      call.Arguments.insert(call.Arguments.end(), source.Options.begin(), source.Options.end());
      call.Environment = source.Environment;
      call.Descriptor3 = source.Descriptor3;
      call.WorkingDirectory = directory_.Path().string();
      const ToolRun run = RunTool(kOstrel, call);
      EXPECT_EQ(run.ExitCode, 3) << run.Stderr;
      EXPECT_EQ(run.Stderr, judged);
      EXPECT_EQ(run.Stdout, "");
      EXPECT_FALSE(Exists("out"));
    }
  }

  // verify gives the same verdict; a resumed restore with the right pass phrase finds nothing
  // left behind to keep.
  const ToolRun verify = OstrelKeyed({"verify", "-r", "backup"}, {}, lucky);
  EXPECT_EQ(verify.ExitCode, 3);
  EXPECT_THAT(verify.Stderr,
              HasSubstr("the pass phrase opens " + std::to_string(opened) + " of 9 files tried"));
  const ToolRun resumed = OstrelKeyed({"decrypt", "-r", "backup", "-o", "out", "--skip-existing"});
  EXPECT_EQ(resumed.ExitCode, 0) << resumed.Stderr;
  EXPECT_EQ(TreeOf("out"), PlainTree());
}

TEST_F(JudgementTest, DamagedFilesUnderTheRightPassphraseAreReportedAndTheRestIsRestored) {
  Damage("backup/a/f1.2crypt");
  Damage("backup/c/f2.1crypt");
  const ToolRun run = OstrelKeyed({"decrypt", "-r", "backup", "-o", "out"});
  EXPECT_EQ(run.ExitCode, 1) << run.Stderr;
  EXPECT_THAT(run.Stderr, HasSubstr("ostrel: backup/a/f1.2crypt: damaged, or under another pass "
                                    "phrase: the final block does not open\n"));
  EXPECT_THAT(run.Stderr, HasSubstr("ostrel: backup/c/f2.1crypt: damaged, or under another pass "
                                    "phrase: the final block does not open\n"));
  EXPECT_THAT(run.Stderr, Not(HasSubstr("nothing was written")));
  std::map<std::string, std::string> expected = PlainTree();
  expected.erase("a/f1");
  expected.erase("c/f2");
  EXPECT_EQ(TreeOf("out"), expected);

  // verify: the files listed, status 1; and what a final block can tell, said plainly.
  const ToolRun verify = OstrelKeyed({"verify", "-r", "backup"});
  EXPECT_EQ(verify.ExitCode, 1);
  EXPECT_THAT(verify.Stderr,
              HasSubstr("backup/a/f1.2crypt: damaged, or under another pass phrase"));
  EXPECT_THAT(verify.Stderr,
              HasSubstr("backup/c/f2.1crypt: damaged, or under another pass phrase"));
  EXPECT_THAT(verify.Stderr, HasSubstr("the pass phrase opens 7 files; 2 damaged"));
  EXPECT_THAT(verify.Stderr, HasSubstr("only the final block of each file was read; this format "
                                       "has no check value, so changes elsewhere in a file cannot "
                                       "be detected"));
}

TEST_F(JudgementTest, VerifyOfAGoodBackupSaysAllGoodAndGivesEachFilesPlainLength) {
  const ToolRun run = OstrelKeyed({"verify", "-r", "backup"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_THAT(run.Stderr, HasSubstr("all good: the pass phrase opens all 9 files checked"));

  const ToolRun json = OstrelKeyed({"verify", "-r", "backup", "--json"});
  EXPECT_EQ(json.ExitCode, 0) << json.Stderr;
  std::size_t files = 0;
  std::istringstream lines(json.Stdout);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json object = nlohmann::json::parse(line);
    if (object.contains("summary")) {
      EXPECT_EQ(object["summary"]["damaged"], 0);
      continue;
    }
    ++files;
    std::string plain = object["input"].get<std::string>().substr(std::string("backup/").size());
    plain.resize(plain.rfind('.'));
    EXPECT_EQ(object["bytes"], PlainTree().at(plain).size()) << plain;
  }
  EXPECT_EQ(files, 9U);
}

// Under one key every empty file ends in the same final block, so a wrong pass phrase that opens
// that block opens every one of them: however many files share a block, it is one piece of
// evidence. A backup of six empty files and four short texts, with the restore it gives.
class SharedFinalBlockTest : public JudgementTest {
 protected:
  void SetUp() override {
    empty_ = EncryptWithLibrary(EncryptionMethod::kRijndael, "", kPassphrase);
    for (int i = 1; i <= 6; ++i)
      Write("shared/e" + std::to_string(i) + ".py.2crypt", empty_);
    for (int i = 1; i <= 4; ++i) {
      const std::string name = "shared/t" + std::to_string(i) + ".txt.2crypt";
      texts_[name] = EncryptWithLibrary(EncryptionMethod::kRijndael,
                                        "text " + std::to_string(i) + "\n", kPassphrase);
      Write(name, texts_[name]);
    }
  }

  std::string empty_;
  std::map<std::string, std::string> texts_;
};

TEST_F(SharedFinalBlockTest, AWrongPassphraseOpeningTheBlockManyFilesShareIsRefusedEverywhere) {
  const std::string lucky = WrongPassphraseOpeningByChance(EncryptionMethod::kRijndael, empty_);
  int textsOpened = 0;
  for (const auto& [name, encrypted] : texts_)
    textsOpened += FinalBlockOpens(EncryptionMethod::kRijndael, encrypted, lucky) ? 1 : 0;
  ASSERT_LE(textsOpened, 1);  // else it would be right by the distinct blocks too
  const ToolRun restored = OstrelKeyed({"decrypt", "-r", "shared", "-o", "out"});
  ASSERT_EQ(restored.ExitCode, 0) << restored.Stderr;
  const std::map<std::string, std::string> before = TreeOf("out");
  ASSERT_EQ(before.size(), 10U);

  const std::string judged = "the pass phrase opens " + std::to_string(6 + textsOpened) +
                             " of 10 files tried (" + std::to_string(1 + textsOpened) +
                             " of the 5 distinct final blocks they end in); nothing was ";
  const struct {
    std::vector<std::string> Arguments;
    const char* NothingDone;
  } kCommands[] = {
      {{"decrypt", "-r", "shared", "-o", "out", "--force"}, "written"},
      {{"verify", "-r", "shared"}, "checked further"},
      // An address no interface holds: were the pass phrase taken, listening would fail (1)
      // rather than serve.
      {{"serve", "shared", "--listen", "192.0.2.1:9"}, "served"},
  };
  for (const auto& command : kCommands) {
    SCOPED_TRACE(command.Arguments.front());
    const ToolRun run = OstrelKeyed(command.Arguments, {}, lucky);
    EXPECT_EQ(run.ExitCode, 3) << run.Stderr;
    EXPECT_THAT(run.Stderr, HasSubstr(judged + command.NothingDone + "\n"));
  }
  EXPECT_EQ(TreeOf("out"), before);  // the correct outputs, not replaced with garbage
}

// A backup of empty files alone has nothing to tell a right pass phrase from a wrong one that
// opens their one block: no command takes it unless asked to.
TEST_F(SharedFinalBlockTest, FilesThatAllEndInOneBlockAreNoProofUnlessTheUserAccepts) {
  for (int i = 1; i <= 3; ++i)
    Write("empty/sub/e" + std::to_string(i) + ".2crypt", empty_);
  const std::string unproven =
      "the pass phrase opens 3 of 3 files tried (all end in the same final block): too little to "
      "tell it from a wrong pass phrase, which opens a final block about once in 255; nothing "
      "was ";
  const struct {
    std::vector<std::string> Arguments;
    const char* NothingDone;
    bool TriedAccepted;  // taken, the server would serve until stopped (the mount test shows it)
  } kCommands[] = {
      {{"decrypt", "-r", "empty", "-o", "out"}, "written", true},
      {{"verify", "-r", "empty"}, "checked further", true},
      {{"serve", "empty", "--listen", "192.0.2.1:9"}, "served", false},
  };
  for (const auto& command : kCommands) {
    SCOPED_TRACE(command.Arguments.front());
    const ToolRun run = OstrelKeyed(command.Arguments);
    EXPECT_EQ(run.ExitCode, 3) << run.Stderr;
    EXPECT_THAT(run.Stderr, HasSubstr(unproven + command.NothingDone +
                                      " (--accept-unproven-passphrase takes it all the same)\n"));
    EXPECT_FALSE(Exists("out"));
  }
  for (const auto& command : kCommands) {
    if (!command.TriedAccepted)
      continue;
    SCOPED_TRACE(command.Arguments.front());
    std::vector<std::string> accepting = command.Arguments;
    accepting.emplace_back("--accept-unproven-passphrase");
    const ToolRun run = OstrelKeyed(accepting);
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
    EXPECT_THAT(run.Stderr, HasSubstr("not proven right; taken as --accept-unproven-passphrase "
                                      "asks"));
  }
  EXPECT_EQ(TreeOf("out"),
            (std::map<std::string, std::string>{{"sub/e1", ""}, {"sub/e2", ""}, {"sub/e3", ""}}));
}

// A backup whose pass phrase was changed holds files under each. The files of the other phrase
// are named for what they may be, and a resumed run under that phrase is judged on the files it
// writes, not on those it leaves alone.
TEST_F(ToolTest, FilesOfAnotherPassphraseAreNamedSoAndAResumeUnderItIsJudgedOnWhatItWrites) {
  constexpr const char* kOlder = "the older phrase";
  std::map<std::string, std::string> plains;
  for (int i = 1; i <= 5; ++i) {
    const bool older = i <= 2;
    const std::string name = (older ? "old" : "new") + std::to_string(i) + ".txt";
    plains[name] = PatternBytes(static_cast<std::size_t>(20 * i), i);
    Write("backup/" + name + ".2crypt",
          EncryptWithLibrary(EncryptionMethod::kRijndael, plains[name],
                             older ? kOlder : kPassphrase));
  }
  const ToolRun current = OstrelKeyed({"decrypt", "-r", "backup", "-o", "out"});
  EXPECT_EQ(current.ExitCode, 1) << current.Stderr;
  for (const char* name : {"backup/old1.txt.2crypt", "backup/old2.txt.2crypt"}) {
    EXPECT_THAT(current.Stderr,
                HasSubstr(std::string("ostrel: ") + name +
                          ": damaged, or under another pass phrase: the final block does not "
                          "open\n"));
  }

  const ToolRun resumed =
      OstrelKeyed({"decrypt", "-r", "backup", "-o", "out", "--skip-existing"}, {}, kOlder);
  EXPECT_EQ(resumed.ExitCode, 0) << resumed.Stderr;
  for (const auto& [name, plain] : plains)
    EXPECT_EQ(Read("out/" + name), plain) << name;
}

// A file that is cut short or unreadable says nothing about the pass phrase: it must not be taken
// for one that opened.
TEST_F(ToolTest, ATruncatedFileDoesNotCountAsOpened) {
  const std::string good = EncryptWithLibrary(EncryptionMethod::kRijndael, "good", kPassphrase);
  Write("a-cut.2crypt", good.substr(0, 7));
  Write("b-good.2crypt", good);
  const std::string wrong = PassphraseFailingTailCheck(EncryptionMethod::kRijndael, good);

  const ToolRun fromVariable = OstrelKeyed({"decrypt", "a-cut.2crypt", "b-good.2crypt"}, {}, wrong);
  EXPECT_EQ(fromVariable.ExitCode, 3);
  EXPECT_THAT(fromVariable.Stderr,
              HasSubstr("the pass phrase does not open b-good.2crypt; nothing was written"));
  EXPECT_FALSE(Exists("b-good"));

  ToolCall call;
  call.Arguments = {"decrypt", "a-cut.2crypt", "b-good.2crypt"};
  call.WorkingDirectory = directory_.Path().string();
  const ToolRun prompted = RunToolOnTerminal(kOstrel, call, {wrong, kPassphrase});
  EXPECT_THAT(prompted.Stdout, HasSubstr("that pass phrase does not open b-good.2crypt"));
  EXPECT_EQ(prompted.ExitCode, 1) << prompted.Stdout;  // the cut file fails on its own
  EXPECT_EQ(Read("b-good"), "good");
}

}  // namespace
}  // namespace ostrel::testing_support
