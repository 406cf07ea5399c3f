// The shown entries of source directories, as the backup model plans them, kept until a directory
// is listed again so that changes below the source show then, or until a name not among them is
// looked for in a directory that changed since (a backup being written to gains names while it is
// looked at). Bounded: the least recently used
// listings go, and are planned again when needed. Every entry left out is logged with its reason
// when its directory is first planned, and again only when it is new, so that listing a directory
// over and over does not fill the log; a directory that shows nothing says why. Earlier versions,
// which every backup holds many of, are only counted unless each is asked for.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/directory_listing.h"
#include "platform/file_status.h"
#include "tool/mount/mount_log.h"
#include "tool/mount/shown_directory.h"

namespace ostrel {

// Plans the shown entries of one listed source directory, reporting each entry it leaves out.
using DirectoryPlanner = std::function<std::vector<ShownEntry>(const std::vector<DirectoryEntry>&,
                                                               const LeftOutReport&)>;

using SharedShownEntries = std::shared_ptr<const std::vector<ShownEntry>>;

class ListingCache {
 public:
  // source: an open directory handle, the caller's, which must outlive the cache. everyVersion:
  // earlier versions left out are logged one by one, not counted.
  ListingCache(int source, DirectoryPlanner planner, MountLog& log, bool everyVersion);

  // The entries of the directory at sourcePath ("" for the source), planned afresh when fresh or
  // not kept; 0 or a negated error number. Raises what the planner raises.
  int Entries(const std::string& sourcePath, bool fresh, SharedShownEntries& entries);
  // As Entries, the kept entries only while the directory is the one they were planned from and
  // has not changed since: the same identity and modification time, and a modification time old
  // enough that a change after the listing would have moved it. For a name not found among the
  // kept entries, so that one added or renamed since is found.
  int CurrentEntries(const std::string& sourcePath, SharedShownEntries& entries);
  // The earlier versions left out and counted, not logged, since the last call.
  std::size_t TakeCountedVersions() { return countedVersions_.exchange(0); }

 private:
  struct Listing {
    SharedShownEntries Entries;
    std::vector<std::string> LeftOut;
    uint64_t LastUse = 0;
    FileStatus Directory;          // as it was before its entries were read
    bool ChangedRecently = false;  // too recently for its time to show a change after the listing
  };

  // Under the lock: drops the least recently used listings except keep, down to the bounds.
  void Trim(const std::string& keep);

  const int source_;
  const DirectoryPlanner planner_;
  MountLog& log_;
  const bool everyVersion_;
  std::atomic<std::size_t> countedVersions_{0};
  std::mutex mutex_;  // guards what follows
  std::map<std::string, Listing> listings_;
  std::size_t cachedEntries_ = 0;
  uint64_t uses_ = 0;
};

}  // namespace ostrel
