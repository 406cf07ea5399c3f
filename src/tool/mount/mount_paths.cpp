/*
 * Helpers for paths below the mounted source. They turn failed look-ups into the negated error
 * number the mount answers with, and join and split source paths on '/'. They also compare two
 * file states field by field and list a source directory through a handle opened below the source,
 * reading its status first when asked.
 */
#include "tool/mount/mount_paths.h"

#include <cerrno>
#include <utility>

#include "names/path_joining.h"
#include "platform/directory_listing.h"
#include "platform/error_numbers.h"

namespace ostrel {

// Example: ELOOP or ENOTDIR gives -ENOENT, and so does kNotARegularFile, which is compared with
// the raw code rather than the number. EACCES gives -EACCES.
int MountFailure(int error) {
  const int number = ErrorNumberOf(error);
  const bool replaced = number == ELOOP || number == ENOTDIR || error == kNotARegularFile;
  return -(replaced ? ENOENT : number);
}

std::string JoinSource(const std::string& directory, const std::string& name) {
  return JoinPath(directory, name, PathStyle::Posix);
}

// "a/b/c" gives "a/b". "c" has no slash and gives "", the source itself.
std::string ParentOfSource(const std::string& sourcePath) {
  const std::size_t slash = sourcePath.rfind('/');
  return slash == std::string::npos ? std::string() : sourcePath.substr(0, slash);
}

SourceState StateOf(const FileStatus& status) {
  return {status.Device, status.Inode, status.Size, status.ModificationSeconds,
          status.ModificationNanoseconds};
}

bool SameState(const FileStatus& a, const FileStatus& b) {
  return a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size &&
         a.ModificationSeconds == b.ModificationSeconds &&
         a.ModificationNanoseconds == b.ModificationNanoseconds;
}

int ListSourceDirectory(int source, const std::string& sourcePath,
                        std::vector<DirectoryEntry>& entries, FileStatus* state) {
  const OpenedFile directory = OpenDirectoryBelow(source, sourcePath);
  if (directory.handle < 0)
    return directory.error;
  // The status is read before the entries, so a change made while listing leaves a later
  // modification time than the one recorded.
  if (state != nullptr)
    *state = StatusOfHandle(directory.handle);
  DirectoryListing listing = ListOpenDirectory(directory.handle);
  // The handle is closed before the listing's error is checked, so a failed listing does not keep
  // it open.
  CloseFile(directory.handle);
  if (listing.Error != 0)
    return listing.Error;
  entries = std::move(listing.Entries);
  return 0;
}

}  // namespace ostrel
