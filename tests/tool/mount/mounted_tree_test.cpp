// The mounted tree in-process, as the file system and a server call it: whatever fails while a
// directory is planned becomes an error code and a line in the log, never an exception, and the
// rest of the tree is served on; every copy of a file can be listed and read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/directory_listing.h"
#include "platform/file_handle.h"
#include "support/library_files.h"
#include "support/temporary_directory.h"
#include "tool/keys/cipher_keys.h"
#include "tool/mount/mounted_tree.h"

namespace ostrel::testing_support {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kPassphrase = "correct horse";

class MountedTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(scratch_.Path() / "source");
    source_ = OpenDirectoryHandle((scratch_.Path() / "source").string()).handle;
    ASSERT_GE(source_, 0);
  }
  void TearDown() override { CloseFile(source_); }

  void WriteEncrypted(const std::string& name, const std::string& plain) const {
    const std::filesystem::path path = scratch_.Path() / "source" / name;
    std::filesystem::create_directories(path.parent_path());
    WriteFileBytes(path.string(),
                   EncryptWithLibrary(EncryptionMethod::kRijndael, plain, kPassphrase));
  }

  // The whole plain text of the opened file.
  static std::string ReadAll(MountedTree& tree, const std::shared_ptr<OpenedShownFile>& file) {
    std::string bytes(4096, '\0');
    const int64_t got = tree.Read(file, 0, reinterpret_cast<uint8_t*>(bytes.data()), 4096);
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
  }

  TemporaryDirectory scratch_;
  int source_ = -1;
  std::vector<std::string> log_;
  MountLog mountLog_{[this](const std::string& line) { log_.push_back(line); }};
  std::unique_ptr<CipherKeys> keys_ = std::make_unique<CipherKeys>(kPassphrase);
};

TEST_F(MountedTreeTest, APlannerThatFailsCostsItsDirectoryAnErrorCodeAndTheTreeGoesOn) {
  WriteEncrypted("good.txt.2crypt", "good");
  WriteEncrypted("bad/x.txt.2crypt", "x");
  WriteEncrypted("odd/y.txt.2crypt", "y");
  const ShowSettings settings;
  // Fails in the directories holding x or y: with a standard exception and with anything else.
  const DirectoryPlanner planner = [&](const std::vector<DirectoryEntry>& listed,
                                       const LeftOutReport& leftOut) {
    for (const DirectoryEntry& entry : listed) {
      if (entry.Name == "x.txt.2crypt")
        throw std::runtime_error("planning failed");
      if (entry.Name == "y.txt.2crypt")
        throw 42;
    }
    return ShowDirectory(listed, settings, leftOut);
  };
  MountedTree tree(source_, settings, mountLog_, planner);
  tree.UseKeys(*keys_);
  EXPECT_EQ(tree.SampleEncryptedFiles(64).size(), 1U) << "the good file alone";

  for (const std::string directory : {"/bad", "/odd"}) {
    SCOPED_TRACE(directory);
    ShownEntries entries;
    ShownAttributes attributes;
    std::shared_ptr<OpenedShownFile> file;
    std::vector<ShownVersion> versions;
    EXPECT_EQ(tree.List(directory, entries), -EIO);
    EXPECT_EQ(tree.Attributes(directory + "/x.txt", attributes), -EIO);
    EXPECT_EQ(tree.Open(directory + "/x.txt", file), -EIO);
    EXPECT_EQ(tree.Versions(directory + "/x.txt", versions), -EIO);
  }
  EXPECT_THAT(log_, ::testing::Contains(HasSubstr("bad/x.txt: planning failed")));
  EXPECT_THAT(log_, ::testing::Contains(HasSubstr("an unexpected failure")));

  ShownEntries root;
  ASSERT_EQ(tree.List("/", root), 0);
  ASSERT_EQ(root.size(), 3U);
  EXPECT_EQ(root[1].first, "good.txt");
  EXPECT_EQ(root[1].second.Size, 4);
  std::shared_ptr<OpenedShownFile> good;
  ASSERT_EQ(tree.Open("/good.txt", good), 0);
  EXPECT_EQ(ReadAll(tree, good), "good");
}

TEST_F(MountedTreeTest, EveryCopyOfAFileIsListedAndReadableWhateverTheMountShows) {
  WriteEncrypted("notes.txt.2crypt", "current");
  WriteEncrypted("notes.d20240131-t120000.txt.2crypt", "january");
  WriteEncrypted("notes.d20240201-t080000.txt.s8.2crypt", "february");
  WriteEncrypted("other.txt.2crypt", "other");
  MountedTree tree(source_, ShowSettings{}, mountLog_);
  tree.UseKeys(*keys_);
  std::vector<ShownVersion> versions;
  ASSERT_EQ(tree.Versions("/notes.txt", versions), 0);
  std::vector<std::string> names;
  for (const ShownVersion& version : versions)
    names.push_back(version.Name + (version.Shown ? " shown" : ""));
  EXPECT_THAT(names, ElementsAre("notes.d20240131-t120000.txt", "notes.d20240201-t080000.txt",
                                 "notes.txt shown"));
  EXPECT_TRUE(versions[0].StampSeconds);
  EXPECT_FALSE(versions[2].StampSeconds);
  // Each copy's own plain length, and a version's time from its stamp.
  EXPECT_EQ(versions[0].Attributes.Size, 7);
  EXPECT_EQ(versions[1].Attributes.Size, 8);
  EXPECT_EQ(versions[2].Attributes.Size, 7);
  EXPECT_EQ(versions[1].Attributes.Seconds, *versions[1].StampSeconds);
  std::map<std::string, std::size_t> counts;
  ASSERT_EQ(tree.CopyCounts("/", counts), 0);
  EXPECT_THAT(counts, ElementsAre(std::pair<const std::string, std::size_t>("notes.txt", 3),
                                  std::pair<const std::string, std::size_t>("other.txt", 1)));

  std::shared_ptr<OpenedShownFile> file;
  ASSERT_EQ(tree.OpenVersion("/notes.txt", "notes.d20240201-t080000.txt", file), 0);
  EXPECT_EQ(ReadAll(tree, file), "february");
  EXPECT_EQ(tree.OpenVersion("/notes.txt", "other.txt", file), -ENOENT);
  EXPECT_EQ(tree.Versions("/", versions), -EINVAL);
}

// Earlier versions are routine in a backup: those of the directories read before the pass phrase is
// asked for are counted in one line, not named one line each, unless each is asked for; whatever
// else is left out is named all the same.
TEST_F(MountedTreeTest, EarlierVersionsLeftOutAreCountedInOneLineUnlessEachIsAskedFor) {
  WriteEncrypted("notes/notes.txt.2crypt", "current");
  for (int second = 10; second < 50; ++second) {
    WriteEncrypted("notes/notes.d20240101-t1200" + std::to_string(second) + ".txt.2crypt",
                   "earlier");
  }
  WriteEncrypted("part.bin.s9.incomplete.2crypt", "cut");
  const auto countLines = [&](const std::string& text) {
    return std::count_if(log_.begin(), log_.end(),
                         [&](const std::string& line) { return line.find(text) != line.npos; });
  };
  for (const bool every : {false, true}) {
    SCOPED_TRACE(every);
    log_.clear();
    ShowSettings settings;
    settings.Verbose = every;
    MountedTree tree(source_, settings, mountLog_);
    EXPECT_EQ(tree.SampleEncryptedFiles(64).size(), 1U);
    EXPECT_EQ(countLines(": an earlier version"), every ? 40 : 0);
    EXPECT_EQ(countLines("left out 40 earlier versions in the directories read so far"),
              every ? 0 : 1);
    EXPECT_EQ(countLines("left out part.bin.s9.incomplete.2crypt: an incomplete transfer"), 1);
  }
}

// A backup written to while it is looked at: a name added or renamed into a directory after it was
// listed is found without listing it again, and one removed or renamed away is gone. A name
// looked for in a directory that has not changed since its listing does not list it again.
TEST_F(MountedTreeTest, NamesAddedRenamedOrRemovedAfterAListingAreFoundOrGoneAtOnce) {
  const std::filesystem::path root = scratch_.Path() / "source";
  WriteEncrypted("old.txt.2crypt", "old");
  WriteEncrypted("gone.txt.2crypt", "gone");
  WriteEncrypted("sub/kept.txt.2crypt", "kept");
  const ShowSettings settings;
  std::size_t rootPlans = 0;  // of the directory that holds sub
  const DirectoryPlanner planner = [&](const std::vector<DirectoryEntry>& listed,
                                       const LeftOutReport& leftOut) {
    for (const DirectoryEntry& entry : listed)
      rootPlans += entry.Name == "sub" ? 1 : 0;
    return ShowDirectory(listed, settings, leftOut);
  };
  MountedTree tree(source_, settings, mountLog_, planner);
  tree.UseKeys(*keys_);
  // Last changed long ago: only their modification times and identities can tell of a change.
  const auto now = std::filesystem::file_time_type::clock::now();
  const auto dayAgo = now - std::chrono::hours(24);
  std::filesystem::last_write_time(root, dayAgo);
  std::filesystem::last_write_time(root / "sub", dayAgo);
  ShownEntries listed;
  ASSERT_EQ(tree.List("/", listed), 0);
  ASSERT_EQ(tree.List("/sub", listed), 0);
  ShownAttributes attributes;
  EXPECT_EQ(tree.Attributes("/missing.txt", attributes), -ENOENT);
  EXPECT_EQ(rootPlans, 1U) << "listed again for a name in a directory that did not change";

  // Another directory of the same time renamed into the place of one listed.
  WriteEncrypted("other/moved-in.txt.2crypt", "moved in");
  std::filesystem::last_write_time(root / "other", dayAgo);
  std::filesystem::rename(root / "sub", root / "away");
  std::filesystem::rename(root / "other", root / "sub");
  EXPECT_EQ(tree.Attributes("/sub/moved-in.txt", attributes), 0);

  WriteEncrypted("new.txt.2crypt", "new!");
  WriteEncrypted("newdir/inner.txt.2crypt", "inner");
  std::filesystem::rename(root / "old.txt.2crypt", root / "renamed.txt.2crypt");
  std::filesystem::remove(root / "gone.txt.2crypt");
  std::filesystem::last_write_time(root, now);
  ASSERT_EQ(tree.Attributes("/new.txt", attributes), 0);
  EXPECT_EQ(attributes.Size, 4);
  EXPECT_EQ(tree.Attributes("/newdir/inner.txt", attributes), 0);
  std::shared_ptr<OpenedShownFile> file;
  ASSERT_EQ(tree.Open("/renamed.txt", file), 0);
  EXPECT_EQ(ReadAll(tree, file), "old");
  for (const std::string gone : {"/old.txt", "/gone.txt"}) {
    EXPECT_EQ(tree.Attributes(gone, attributes), -ENOENT) << gone;
    EXPECT_EQ(tree.Open(gone, file), -ENOENT) << gone;
  }
  // A name added within the tick of the directory's time as listed leaves that time as it was.
  WriteEncrypted("same-tick.txt.2crypt", "same tick");
  std::filesystem::last_write_time(root, now);
  EXPECT_EQ(tree.Attributes("/same-tick.txt", attributes), 0);
}

// An entry replaced below the source since its directory was listed, by what the tree does not
// show there, is gone: not an error of the system's (ELOOP, ENOTDIR), nor shown with what replaced
// it.
TEST_F(MountedTreeTest, AnEntryReplacedByALinkOrADirectoryByAFileSinceListedIsGone) {
  const std::filesystem::path root = scratch_.Path() / "source";
  WriteEncrypted("a.txt.2crypt", "a");
  WriteEncrypted("b.txt.2crypt", "b");
  WriteEncrypted("sub/x.txt.2crypt", "x");
  MountedTree tree(source_, ShowSettings{}, mountLog_);
  tree.UseKeys(*keys_);
  ShownEntries listed;
  ASSERT_EQ(tree.List("/", listed), 0);
  ASSERT_EQ(tree.List("/sub", listed), 0);
  std::filesystem::remove(root / "a.txt.2crypt");
  std::filesystem::create_symlink("b.txt.2crypt", root / "a.txt.2crypt");
  std::filesystem::remove_all(root / "sub");
  WriteFileBytes((root / "sub").string(), std::string(1000, 's'));
  ShownAttributes attributes;
  std::shared_ptr<OpenedShownFile> file;
  for (const std::string path : {"/a.txt", "/sub", "/sub/x.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(tree.Attributes(path, attributes), -ENOENT) << "size " << attributes.Size;
    if (path != "/sub") {
      EXPECT_EQ(tree.Open(path, file), -ENOENT);
    }
  }
  EXPECT_EQ(tree.List("/sub", listed), -ENOENT);
}

// A file the tree cannot take whole shows as empty, every time its length is asked, in a listing
// as in a look-up, and does not open: its length would otherwise promise bytes that no read gives,
// or a file still being written would pass for a whole one of fewer blocks.
TEST_F(MountedTreeTest, AFileThatCannotBeTakenWholeShowsEmptyEveryTimeAndDoesNotOpen) {
  // 1,250 blocks: 20,007 bytes with 7 more of a block being written.
  const std::string encrypted =
      EncryptWithLibrary(EncryptionMethod::kRijndael, std::string(19990, 'p'), kPassphrase);
  std::string damaged = encrypted;
  for (int mask = 1; FinalBlockOpens(EncryptionMethod::kRijndael, damaged, kPassphrase); ++mask) {
    damaged = encrypted;
    damaged.back() = static_cast<char>(damaged.back() ^ mask);
  }
  const std::map<std::string, std::string> files = {
      {"damaged.txt", damaged},
      {"growing.txt", encrypted + "7 bytes"},
      {"short.txt", encrypted.substr(0, 15)},
  };
  for (const auto& [name, bytes] : files)
    WriteFileBytes((scratch_.Path() / "source" / (name + ".2crypt")).string(), bytes);
  MountedTree tree(source_, ShowSettings{}, mountLog_);
  tree.UseKeys(*keys_);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ShownEntries listed;
    ASSERT_EQ(tree.List("/", listed), 0);
    ASSERT_EQ(listed.size(), files.size());
    for (const auto& [name, attributes] : listed) {
      EXPECT_EQ(attributes.Size, 0) << name << " listed";
      ShownAttributes looked;
      ASSERT_EQ(tree.Attributes("/" + name, looked), 0) << name;
      EXPECT_EQ(looked.Size, 0) << name << " looked up";
      std::shared_ptr<OpenedShownFile> file;
      EXPECT_EQ(tree.Open("/" + name, file), -EIO) << name;
    }
  }
  EXPECT_THAT(log_, ::testing::Contains("growing.txt.2crypt: truncated or not an encrypted file; "
                                        "reads fail"));
  EXPECT_THAT(log_, ::testing::Contains(HasSubstr("damaged.txt.2crypt: wrong pass phrase")));
}

}  // namespace
}  // namespace ostrel::testing_support
