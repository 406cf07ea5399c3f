// The page a browser gets for a directory: its entries with their decoded names, sizes and times,
// each file a link that opens it and one that downloads it under its plain name. Plain HTML with
// its style inside, so that it needs nothing else from the network, works without JavaScript and
// reads on a phone as on a desktop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tool/mount/mounted_tree.h"
#include "tool/serve/access_token.h"

namespace ostrel {

struct PageEntry {
  std::string Name;
  bool Directory = false;
  int64_t Size = 0;
  int64_t ModifiedSeconds = 0;
  std::size_t Copies = 1;  // of a file: the current one and its versions
  bool Opens = true;       // of a file: false when the pass phrase does not open it
};

// Where the rows shown lie among the directory's: a directory of more entries than one page
// holds is shown a page at a time, with links to the pages before and after, so that a browser
// gets a page it can show and the server never makes one of unbounded size.
struct PagePlace {
  std::size_t Number = 1;   // from 1
  std::size_t Pages = 1;    // at least 1
  std::size_t First = 0;    // the index of the first row shown among all the directory's
  std::size_t Entries = 0;  // in the whole directory
};

// The most rows one page shows.
constexpr std::size_t kRowsPerPage = 2000;

// The page in three parts, so that it can be sent as its rows are written: the top, up to the
// rows; each row; the bottom, after them. empty: the directory has no entries at all.
std::string DirectoryPageTop(const AccessToken& token, std::string_view treePath, bool empty);
void AppendDirectoryPageRow(std::string& html, const AccessToken& token, std::string_view treePath,
                            const PageEntry& entry);
std::string DirectoryPageBottom(const AccessToken& token, std::string_view treePath, bool empty,
                                const PagePlace& place);

// The whole page at once. entries: the rows shown, in the order to show them.
std::string DirectoryPage(const AccessToken& token, std::string_view treePath,
                          const std::vector<PageEntry>& entries, const PagePlace& place = {});

// The page of a file's copies, in the order to show them: each to open or to download.
std::string VersionsPage(const AccessToken& token, std::string_view filePath,
                         const std::vector<ShownVersion>& versions);

}  // namespace ostrel
