// What the mount shows of an entry and of a directory, as the kernel or a server is given them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

// The state of the file an entry is read from: which file it is (device and inode), its size and
// its modification time. Any change to it, in place or by a file put in its place, changes the
// state.
struct SourceState {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Size = 0;
  int64_t Seconds = 0;
  int64_t Nanoseconds = 0;
  bool operator==(const SourceState&) const = default;
};

struct ShownAttributes {
  bool Directory = false;
  // The source's permission bits, write bits kept: a copy taken out of the mount keeps the modes
  // the files had. Writes are refused all the same, since the mount is read-only.
  uint32_t Permissions = 0;
  uint32_t Owner = 0;  // the source's, so that its permission bits mean what they say
  uint32_t Group = 0;
  int64_t Size = 0;  // the plain length of a decrypted file; 0 when it does not open
  // Whether the keys open the file's final block: false for a file that is damaged or under
  // another pass phrase, whose reads fail.
  bool Opens = true;
  int64_t Seconds = 0;
  int64_t Nanoseconds = 0;
  SourceState Source;  // of the source file or directory, whatever the times shown
};

// 512-byte units for the plain length, as a disk would hold it: what "du" counts.
inline int64_t ShownBlocks(const ShownAttributes& attributes) {
  return (attributes.Size + 511) / 512;
}

// A directory's entries: each name with its attributes.
using ShownEntries = std::vector<std::pair<std::string, ShownAttributes>>;

// A directory's entries, and the source paths of its subdirectories.
struct ShownListing {
  ShownEntries Entries;
  std::vector<std::string> Subdirectories;
};

}  // namespace ostrel
