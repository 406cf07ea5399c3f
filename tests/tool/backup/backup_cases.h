// The cases of backup directories that every front end must judge alike: versions, equal stamps,
// archives, copies of one file in both forms, incomplete transfers, names that decode to nothing
// or to a directory's own name, impossible dates, files that are not encrypted, names two entries
// share, and selection. Each case lists every entry of one directory with the verdict the backup
// model gives it and, when taken, the name it is restored or shown under.
#pragma once

#include <string>
#include <vector>

#include "tool/backup/backup_directory.h"

namespace ostrel::testing_support {

// The result one directory entry must get. Verdict starts as Taken, so only a skipped or refused
// entry has to name its verdict. Name stays empty for every entry that is not taken, as the cases
// below show with "".
struct ExpectedEntry {
  // The entry's name as it lies in the backup directory, for a file, directory or link alike, e.g.
  // "notes.txt.2crypt".
  std::string Source;
  EntryVerdict Verdict = EntryVerdict::Taken;
  // For example "notes.txt.2crypt" gives "notes.txt", while a stamped version taken under
  // VersionChoice::All keeps its stamp: "notes.d20240131-t120000.txt".
  std::string Name;  // when taken
};

// BackupCases fills these fields by position, in the order Title, Files, Directories, Links,
// Choices, Includes, Excludes, Entries, Unzip. Reordering or inserting a field would shift every
// case's values into the wrong member.
struct BackupCase {
  std::string Title;
  // Names made as regular files in the directory; only the names are given here, no contents.
  std::vector<std::string> Files;
  // Names made as directories. A directory can share its decoded name with a file, as "sub" does
  // with "sub.2crypt", or "notes.txt" with a stamped version of it.
  std::vector<std::string> Directories;
  // The cases expect each such link to get SkippedNotRegular, even when its name ends like an
  // encrypted file.
  std::vector<std::string> Links;  // symbolic links to the first file
  // Left as {}, a case judges with BackupChoices' defaults. Versions() sets the version choice
  // alone, and the incomplete value sets IncludeIncomplete alone.
  BackupChoices Choices;
  // Patterns are matched against the restored name, not the source name: "*.txt" selects
  // "a.txt.2crypt" and leaves "b.log.2crypt" as SkippedExcluded.
  std::vector<std::string> Includes;
  // "c.*" excludes "c.txt.2crypt" although it also matches the include "*.txt", so in that case
  // exclusion wins.
  std::vector<std::string> Excludes;
  // The order is byte order of the source names: "...2crypt" comes before "..1crypt" because '.'
  // sorts before '1', and "a.ZIP.2crypt" comes before "report.zip.2crypt".
  std::vector<ExpectedEntry> Entries;  // every entry, in source-name order
  // A restore with --unzip: the taken names are those of the files inside the archives. The
  // model's verdicts do not change with it; a mount shows archives as they are.
  bool Unzip = false;
};

// Builds choices in which every field but Versions keeps its default, so a case can name its
// version choice in one expression.
inline BackupChoices Versions(VersionChoice versions) {
  BackupChoices choices;
  choices.Versions = versions;
  return choices;
}

// Builds a fresh list on each call. Shared file lists let one directory be judged under several
// choices; versioned, for example, is judged under Current and under Latest with different
// verdicts.
inline std::vector<BackupCase> BackupCases() {
  using enum EntryVerdict;
  // notes has a current copy and one stamped version, while gone has only stamped versions, one
  // .1crypt and one .2crypt. Under Latest the newer stamp of gone, 20230505 against 20230101, is
  // taken as "gone.txt".
  const std::vector<std::string> versioned = {
      "notes.txt.2crypt", "notes.d20240131-t120000.txt.2crypt", "gone.d20230101-t000000.txt.1crypt",
      "gone.d20230505-t101010.txt.2crypt"};
  // Two entries with one stamp, the second marked ".s3". Under Latest the first in name order is
  // taken and the other is RefusedSameStamp. Under All both decode to "tie.d20240104-t000000.txt",
  // so the second is RefusedSharedName.
  const std::vector<std::string> tie = {"tie.d20240104-t000000.txt.2crypt",
                                        "tie.d20240104-t000000.txt.s3.2crypt"};
  // One file, photo.png, kept plain and as an archive the synchronizer made.
  const std::vector<std::string> zipped = {"photo.png.2crypt",
                                           "photo.d20240601-t101010.png.s4.zip.2crypt"};
  // The mirror of zipped: here the current copy is the archive and the version is plain. Without
  // Unzip the taken name keeps its ending, "photo.png.zip"; with Unzip it is "photo.png".
  const std::vector<std::string> zippedCurrent = {"photo.png.s4.zip.2crypt",
                                                  "photo.d20240101-t000000.png.2crypt"};
  // Default choices with only IncludeIncomplete set. Under them "part.bin.s5000.incomplete.2crypt"
  // is taken as "part.bin" instead of getting SkippedIncomplete.
  BackupChoices incomplete;
  incomplete.IncludeIncomplete = true;
  return {
      {"current copies only",
       versioned,
       {},
       {},
       Versions(VersionChoice::Current),
       {},
       {},
       {{"gone.d20230101-t000000.txt.1crypt", SkippedVersion, ""},
        {"gone.d20230505-t101010.txt.2crypt", SkippedVersion, ""},
        {"notes.d20240131-t120000.txt.2crypt", SkippedVersion, ""},
        {"notes.txt.2crypt", Taken, "notes.txt"}}},
      {"the newest version of a file without a current copy",
       versioned,
       {},
       {},
       Versions(VersionChoice::Latest),
       {},
       {},
       {{"gone.d20230101-t000000.txt.1crypt", SkippedVersion, ""},
        {"gone.d20230505-t101010.txt.2crypt", Taken, "gone.txt"},
        {"notes.d20240131-t120000.txt.2crypt", SkippedVersion, ""},
        {"notes.txt.2crypt", Taken, "notes.txt"}}},
      {"every version under its stamped name, archives keeping their ending",
       {"notes.txt.2crypt", "notes.d20240131-t120000.txt.2crypt",
        "r.d20240101-t000000.doc.s5.zip.2crypt"},
       {},
       {},
       Versions(VersionChoice::All),
       {},
       {},
       {{"notes.d20240131-t120000.txt.2crypt", Taken, "notes.d20240131-t120000.txt"},
        {"notes.txt.2crypt", Taken, "notes.txt"},
        {"r.d20240101-t000000.doc.s5.zip.2crypt", Taken, "r.d20240101-t000000.doc.zip"}}},
      {"equal newest stamps: the first in name order, the other refused",
       tie,
       {},
       {},
       Versions(VersionChoice::Latest),
       {},
       {},
       {{"tie.d20240104-t000000.txt.2crypt", Taken, "tie.txt"},
        {"tie.d20240104-t000000.txt.s3.2crypt", RefusedSameStamp, ""}}},
      {"equal stamps under all: one stamped name for two entries",
       tie,
       {},
       {},
       Versions(VersionChoice::All),
       {},
       {},
       {{"tie.d20240104-t000000.txt.2crypt", Taken, "tie.d20240104-t000000.txt"},
        {"tie.d20240104-t000000.txt.s3.2crypt", RefusedSharedName, ""}}},
      {"archives: the file's own name decides, case and all",
       {"report.doc.s3000.zip.2crypt", "report.zip.2crypt", "a.ZIP.2crypt"},
       {},
       {},
       {},
       {},
       {},
       {{"a.ZIP.2crypt", Taken, "a.ZIP"},
        {"report.doc.s3000.zip.2crypt", Taken, "report.doc.zip"},
        {"report.zip.2crypt", Taken, "report.zip.zip"}}},
      {"an incomplete transfer is skipped",
       {"part.bin.s5000.incomplete.2crypt", "whole.bin.2crypt"},
       {},
       {},
       {},
       {},
       {},
       {{"part.bin.s5000.incomplete.2crypt", SkippedIncomplete, ""},
        {"whole.bin.2crypt", Taken, "whole.bin"}}},
      {"an incomplete transfer is taken when asked for",
       {"part.bin.s5000.incomplete.2crypt"},
       {},
       {},
       incomplete,
       {},
       {},
       {{"part.bin.s5000.incomplete.2crypt", Taken, "part.bin"}}},
      {"names that decode to nothing and days that do not exist are refused",
       {".2crypt", ".d20240131-t120000.2crypt", "feb.d20230230-t000000.txt.2crypt",
        "ok.txt.2crypt"},
       {},
       {},
       Versions(VersionChoice::Latest),
       {},
       {},
       {{".2crypt", RefusedDecodesToNothing, ""},
        {".d20240131-t120000.2crypt", RefusedDecodesToNothing, ""},
        {"feb.d20230230-t000000.txt.2crypt", RefusedImpossibleDate, ""},
        {"ok.txt.2crypt", Taken, "ok.txt"}}},
      {"files that are not encrypted, and links, are passed over",
       {"y.txt.1crypt", "readme", "x.5crypt", "plain.d20230230-t000000.txt"},
       {},
       {"link.txt.2crypt"},
       {},
       {},
       {},
       {{"link.txt.2crypt", SkippedNotRegular, ""},
        {"plain.d20230230-t000000.txt", SkippedNotEncrypted, ""},
        {"readme", SkippedNotEncrypted, ""},
        {"x.5crypt", SkippedNotEncrypted, ""},
        {"y.txt.1crypt", Taken, "y.txt"}}},
      {"one name for two entries: a directory keeps it, else the first in name order",
       {"a.txt.2crypt", "a.txt.s3.2crypt", "sub.2crypt"},
       {"sub"},
       {},
       {},
       {},
       {},
       {{"a.txt.2crypt", Taken, "a.txt"},
        {"a.txt.s3.2crypt", RefusedSharedName, ""},
        {"sub", Taken, "sub"},
        {"sub.2crypt", RefusedSharedName, ""}}},
      {"a zipped version is a version of the plain current copy",
       zipped,
       {},
       {},
       Versions(VersionChoice::Latest),
       {},
       {},
       {{"photo.d20240601-t101010.png.s4.zip.2crypt", SkippedVersion, ""},
        {"photo.png.2crypt", Taken, "photo.png"}}},
      {"a zipped version is a version of the plain current copy, unzipped too",
       zipped,
       {},
       {},
       Versions(VersionChoice::Latest),
       {},
       {},
       {{"photo.d20240601-t101010.png.s4.zip.2crypt", SkippedVersion, ""},
        {"photo.png.2crypt", Taken, "photo.png"}},
       true},
      {"a plain version is a version of the zipped current copy",
       zippedCurrent,
       {},
       {},
       Versions(VersionChoice::Latest),
       {},
       {},
       {{"photo.d20240101-t000000.png.2crypt", SkippedVersion, ""},
        {"photo.png.s4.zip.2crypt", Taken, "photo.png.zip"}}},
      {"a plain version is a version of the zipped current copy, unzipped too",
       zippedCurrent,
       {},
       {},
       Versions(VersionChoice::Current),
       {},
       {},
       {{"photo.d20240101-t000000.png.2crypt", SkippedVersion, ""},
        {"photo.png.s4.zip.2crypt", Taken, "photo.png"}},
       true},
      {"versions of one file in both forms: the newest, whatever its form",
       {"photo.d20240101-t000000.png.2crypt", "photo.d20240601-t101010.png.s4.zip.2crypt"},
       {},
       {},
       Versions(VersionChoice::Latest),
       {},
       {},
       {{"photo.d20240101-t000000.png.2crypt", SkippedVersion, ""},
        {"photo.d20240601-t101010.png.s4.zip.2crypt", Taken, "photo.png"}},
       true},
      {"a version whose file name a directory holds",
       {"notes.d20240131-t120000.txt.2crypt"},
       {"notes.txt"},
       {},
       Versions(VersionChoice::Latest),
       {},
       {},
       {{"notes.d20240131-t120000.txt.2crypt", RefusedSharedName, ""},
        {"notes.txt", Taken, "notes.txt"}}},
      {"names that decode to \".\" or \"..\" are refused",
       {"..1crypt", "..2crypt", "...2crypt", "..s3.2crypt", "ok.txt.2crypt"},
       {},
       {},
       Versions(VersionChoice::Latest),
       {},
       {},
       {{"...2crypt", RefusedDotName, ""},
        {"..1crypt", RefusedDotName, ""},
        {"..2crypt", RefusedDotName, ""},
        {"..s3.2crypt", RefusedDotName, ""},
        {"ok.txt.2crypt", Taken, "ok.txt"}}},
      {"an incomplete transfer outside the selection is excluded, not incomplete",
       {"a.txt.s5.incomplete.2crypt", "b.bin.s5.incomplete.2crypt"},
       {},
       {},
       {},
       {"*.txt"},
       {},
       {{"a.txt.s5.incomplete.2crypt", SkippedIncomplete, ""},
        {"b.bin.s5.incomplete.2crypt", SkippedExcluded, ""}}},
      {"selection on the restored name",
       {"a.txt.2crypt", "b.log.2crypt", "c.txt.2crypt"},
       {},
       {},
       {},
       {"*.txt"},
       {"c.*"},
       {{"a.txt.2crypt", Taken, "a.txt"},
        {"b.log.2crypt", SkippedExcluded, ""},
        {"c.txt.2crypt", SkippedExcluded, ""}}},
  };
}

}  // namespace ostrel::testing_support
