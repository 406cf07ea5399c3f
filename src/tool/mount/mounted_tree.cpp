/*
 * Answers the mount's questions about shown paths. Each path is resolved one name at a time
 * against the planned listings that listings_ keeps, and the status of the source file found gives
 * the attributes shown. The plain length of an encrypted file comes from reading its final block,
 * remembered in lengths_ by file state. Listings read those final blocks on several threads and
 * hand subdirectories to prepared_ to be listed ahead. Reads of encrypted files go through pieces_
 * in whole pieces, and the public operations run their work under Guarded, so an exception becomes
 * -EIO with a log note.
 */
#include "tool/mount/mounted_tree.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <exception>
#include <thread>

#include "cipher/ecb_random_access.h"
#include "cipher/handle_random_access.h"
#include "cipher/stream_errors.h"
#include "names/encryption_method.h"
#include "platform/directory_listing.h"
#include "platform/error_numbers.h"
#include "platform/file_handle.h"
#include "tool/backup/output_times.h"
#include "tool/mount/mount_paths.h"
#include "tool/run/thread_budget.h"

namespace ostrel {
namespace {

// Directories looked into for the sample of files that the pass phrase is tried on.
constexpr std::size_t kSampledDirectories = 1000;
// Files of a listing whose final blocks are worth another thread.
constexpr std::size_t kFinalBlocksPerThread = 16;

// Only the read, write and execute bits of owner, group and others are shown; setuid, setgid,
// sticky and file-type bits are dropped.
constexpr uint32_t kPermissionBits = 0777;

// A handle closed when it goes out of scope; none when the open failed.
class ClosingHandle {
 public:
  // A negative handle means the open failed, and Error then holds the system's code.
  explicit ClosingHandle(OpenedFile opened) : opened_(opened) {}
  ~ClosingHandle() {
    if (opened_.handle >= 0)
      CloseFile(opened_.handle);
  }
  // A copy would close the same handle twice.
  ClosingHandle(const ClosingHandle&) = delete;
  ClosingHandle& operator=(const ClosingHandle&) = delete;
  int Handle() const { return opened_.handle; }
  int Error() const { return opened_.error; }

 private:
  const OpenedFile opened_;
};

// Runs work(i) for each i below count on up to threads threads, the caller's among them, and
// returns when all are done. work must not raise.
void RunOnThreads(std::size_t count, unsigned threads,
                  const std::function<void(std::size_t)>& work) {
  // Each thread claims the next index through this shared counter, so every index below count is
  // run once, whichever thread gets it.
  std::atomic<std::size_t> next{0};
  const auto serve = [&] {
    for (std::size_t index = next++; index < count; index = next++)
      work(index);
  };
  // The helpers must outlive the caller's own share of the work: they join when this scope ends.
  std::vector<std::jthread> helpers;  // cppcheck-suppress variableScope
  // If a thread cannot be started, the loop stops there. The caller's serve below still drains
  // every index left, so threads of 0 or 1 simply runs all the work on the caller.
  try {
    while (helpers.size() + 1 < threads)
      helpers.emplace_back(serve);
  } catch (const std::system_error&) {
    // Fewer threads do the same work.
  }
  // Example: count 40 and threads 3 start two helpers; all three draw indices from 0 to 39 until
  // the counter passes 39.
  serve();
}

// What failed, for the log: the message of a standard exception, else that it was something else.
std::string FailureText(const std::exception_ptr& failure) {
  // The failure is raised again only to tell a standard exception, which has a message, from
  // anything else.
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an unexpected failure";
  }
}

// The source name's file without its stamp: what every copy of the file shares.
std::string FileNameOfCopy(const std::string& sourceName) {
  // The FileName of the name as described for a current regular file. Versions and CopyCounts
  // group copies by it.
  return DescribeBackupName(sourceName, FileKind::Regular, VersionChoice::Current).FileName;
}

}  // namespace

// The default planner shows a listing with ShowDirectory under the settings it captures.
MountedTree::MountedTree(int source, ShowSettings settings, MountLog& log)
    : MountedTree(
          source, settings, log,
          [settings](const std::vector<DirectoryEntry>& listed, const LeftOutReport& leftOut) {
            return ShowDirectory(listed, settings, leftOut);
          }) {}

// settings.Verbose decides whether each earlier version left out is logged or only counted.
// Listings made ahead use one thread each and run under Guarded, so a failure there ends as -EIO
// rather than escaping the worker.
MountedTree::MountedTree(int source, ShowSettings settings, MountLog& log, DirectoryPlanner planner)
    : source_(source),
      settings_(settings),
      log_(log),
      listings_(source, std::move(planner), log, settings.Verbose),
      pieces_(PlanMountThreads().ReadAhead),
      prepared_(PlanMountThreads().ListingsAhead, [this](const std::string& sourcePath,
                                                         ShownListing& listing) {
        return Guarded<int>(sourcePath, [&] { return MakeListing(sourcePath, 1, listing); });
      }) {}

MountedTree::~MountedTree() = default;

template <typename Result, typename Work>
Result MountedTree::Guarded(std::string_view path, const Work& work) {
  // Result lets int64_t reads share this wrapper. Every exception, of whatever type, ends here as
  // -EIO after a note naming the path.
  try {
    return work();
  } catch (...) {
    // The log itself may fail (no memory): the caller still gets its error code.
    try {
      log_.Note(std::string(path) + ": " + FailureText(std::current_exception()));
    } catch (...) {
    }
  }
  return -EIO;
}

// Leading, repeated and trailing slashes are skipped, so "" and "/" resolve to the source itself
// as a directory. Example: for "/a//b", "a" is found in the listing of "", its SourceName is
// joined onto the path, and "b" is then found in that directory's listing.
int MountedTree::Resolve(std::string_view path, Resolved& resolved) {
  resolved.SourcePath.clear();
  resolved.Entry = ShownEntry{};
  resolved.Entry.Kind = ShownKind::Directory;
  std::size_t position = 0;
  while (position < path.size()) {
    if (path[position] == '/') {
      ++position;
      continue;
    }
    // A name after one that is not a directory cannot be looked up.
    if (resolved.Entry.Kind != ShownKind::Directory)
      return -ENOTDIR;
    std::size_t end = path.find('/', position);
    if (end == std::string_view::npos)
      end = path.size();
    SharedShownEntries entries;
    // The kept listing is used when there is one; only a name missing from it asks for a current
    // one.
    if (const int error = listings_.Entries(resolved.SourcePath, false, entries); error != 0)
      return error;
    const std::string_view name = path.substr(position, end - position);
    // The name is matched against the names shown, while the path is carried on in SourceName, the
    // name on disk, which may differ.
    const ShownEntry* entry = FindShownEntry(*entries, name);
    if (entry == nullptr) {
      // Added or renamed since the directory was listed, perhaps: the backup may be written to
      // while it is looked at.
      if (const int error = listings_.CurrentEntries(resolved.SourcePath, entries); error != 0)
        return error;
      entry = FindShownEntry(*entries, name);
    }
    if (entry == nullptr)
      return -ENOENT;
    resolved.SourcePath = JoinSource(resolved.SourcePath, entry->SourceName);
    resolved.Entry = *entry;
    position = end;
  }
  return 0;
}

// Only a pointer is kept. The keys must outlive the tree and be set before any encrypted file is
// decrypted, since Decryptor dereferences it unchecked.
void MountedTree::UseKeys(const CipherKeys& keys) {
  keys_ = &keys;
}

const BlockCipher& MountedTree::Decryptor(EncryptionMethod method) const {
  return keys_->CipherFor(method, false);
}

// Lengths are remembered by file status, so a file read once is not read again until its state
// changes. A failure is remembered too, as -1, so a wrong pass phrase is noted once per state
// rather than on every look-up.
int64_t MountedTree::PlainLengthOf(int handle, const std::string& sourcePath,
                                   EncryptionMethod method, const FileStatus& status) {
  if (const std::optional<int64_t> known = lengths_.Known(status))
    return *known;
  HandleRandomAccess input(handle, status.Size);
  EcbPlainReader reader(input, Decryptor(method), FinalBlockCheck::kTailCountAndPadding);
  int64_t length = -1;
  try {
    length = reader.PlainLength();
  } catch (const ETruncatedStream&) {
    log_.Note(sourcePath + ": truncated or not an encrypted file; reads fail");
  } catch (const EFinalBlockRejected&) {
    log_.Note(sourcePath + ": wrong pass phrase or damaged file; reads fail");
  }
  lengths_.Remember(status, length);
  return length;
}

// status is the entry's status when the caller already read it. parent and name locate the file
// relative to an open directory, so the open and status work on one name only.
int MountedTree::AttributesOf(const Resolved& resolved, std::optional<FileStatus> status,
                              int parent, const std::string& name, ShownAttributes& attributes) {
  // An encrypted file is opened first when its status is not known yet: that status then comes
  // from the handle, and its name is looked up once.
  std::optional<ClosingHandle> file;
  const bool openedFirst = !status;
  if (openedFirst) {
    file.emplace(OpenFileBelow(parent, name));
    if (file->Handle() < 0)
      return MountFailure(file->Error());
    status = StatusOfHandle(file->Handle());
  }
  if (status->Error != 0)
    return MountFailure(status->Error);
  const bool directory = resolved.Entry.Kind == ShownKind::Directory;
  // A link, FIFO or device now under a listed name answers as if the name were gone.
  if (status->Kind != (directory ? FileKind::Directory : FileKind::Regular))
    return -ENOENT;  // replaced by something else since it was listed
  attributes.Directory = directory;
  attributes.Permissions = status->Permissions & kPermissionBits;
  attributes.Owner = status->Owner;
  attributes.Group = status->Group;
  attributes.Size = status->Size;
  attributes.Seconds = status->ModificationSeconds;
  attributes.Nanoseconds = status->ModificationNanoseconds;
  attributes.Source = StateOf(*status);
  // A copy with a stamp shows the stamp's time, in whole seconds, instead of its modification
  // time.
  if (resolved.Entry.StampSeconds) {
    attributes.Seconds = *resolved.Entry.StampSeconds;
    attributes.Nanoseconds = 0;
  }
  if (resolved.Entry.Kind != ShownKind::EncryptedFile)
    return 0;
  // Listing a large tree again costs one status per file: the file is opened only when its
  // final block has not been read in this state.
  if (const std::optional<int64_t> known = lengths_.Known(*status)) {
    attributes.Size = std::max<int64_t>(0, *known);
    attributes.Opens = *known >= 0;
    return 0;
  }
  if (!file) {
    file.emplace(OpenFileBelow(parent, name));
    if (file->Handle() < 0)
      return MountFailure(file->Error());
  }
  // A file that does not open shows as empty; opening it fails.
  // The state of the file as opened: the plain length is remembered for that state.
  const FileStatus opened = openedFirst ? *status : StatusOfHandle(file->Handle());
  const int64_t length =
      PlainLengthOf(file->Handle(), resolved.SourcePath, resolved.Entry.Method, opened);
  attributes.Size = std::max<int64_t>(0, length);
  attributes.Opens = length >= 0;
  return 0;
}

// The status is read through the whole source path from the source handle, not from an open parent
// directory.
int MountedTree::Attributes(std::string_view path, ShownAttributes& attributes) {
  return Guarded<int>(path, [&] {
    Resolved resolved;
    if (const int error = Resolve(path, resolved); error != 0)
      return error;
    return AttributesOf(resolved, StatusOfEntryBelow(source_, resolved.SourcePath), source_,
                        resolved.SourcePath, attributes);
  });
}

// The listing is planned afresh, so a directory that is listed again shows changes made below the
// source since.
int MountedTree::MakeListing(const std::string& sourcePath, unsigned threads,
                             ShownListing& listing) {
  SharedShownEntries entries;
  if (const int error = listings_.Entries(sourcePath, true, entries); error != 0)
    return error;
  // Entries are looked up by name from the directory: one name per look-up, not the whole path.
  const ClosingHandle directory(OpenDirectoryBelow(source_, sourcePath));
  if (directory.Handle() < 0)
    return MountFailure(directory.Error());
  // Entries of this directory are taken to share its device. With the inode from the listing, that
  // is enough to ask whether a length was ever recorded, without a status per name.
  const uint64_t device = StatusOfHandle(directory.Handle()).Device;
  // Encrypted files whose final blocks were never read (by the inode the listing gives) are
  // opened at once, without a status of their names first.
  std::vector<bool> neverRead(entries->size());
  std::size_t unknownLengths = 0;
  for (std::size_t index = 0; index < entries->size(); ++index) {
    const ShownEntry& entry = (*entries)[index];
    // Recorded checks device and inode only. A file recorded in an older state is still given a
    // status first, and AttributesOf then finds whether its length is known in the current one.
    if (entry.Kind == ShownKind::EncryptedFile && !lengths_.Recorded(device, entry.SourceInode)) {
      neverRead[index] = true;
      ++unknownLengths;
    }
  }
  // A first listing waits on a final block per file: they are read on every core.
  std::vector<std::optional<ShownAttributes>> shown(entries->size());
  // Helpers are added only for many unread final blocks. Example: 40 unknown lengths with threads
  // 8 gives min(8, 1 + 40/16) = 3 threads; none unknown leaves the caller alone.
  RunOnThreads(entries->size(),
               static_cast<unsigned>(
                   std::min<std::size_t>(threads, 1 + unknownLengths / kFinalBlocksPerThread)),
               [&](std::size_t index) {
                 const ShownEntry& entry = (*entries)[index];
                 const Resolved child{JoinSource(sourcePath, entry.SourceName), entry};
                 ShownAttributes attributes;
                 const int result = Guarded<int>(child.SourcePath, [&] {
                   std::optional<FileStatus> status;
                   // Without a status, AttributesOf opens the file first and takes the status from
                   // the handle, saving a look-up by name.
                   if (!neverRead[index])
                     status = StatusOfEntry(directory.Handle(), entry.SourceName);
                   return AttributesOf(child, status, directory.Handle(), entry.SourceName,
                                       attributes);
                 });
                 // Each index is written by the one thread that ran it, so the slots need no lock.
                 if (result == 0)
                   shown[index] = attributes;
               });
  // An entry that vanished or fails since the listing is skipped; a lookup reports why.
  for (std::size_t index = 0; index < entries->size(); ++index) {
    if (!shown[index])
      continue;
    const ShownEntry& entry = (*entries)[index];
    listing.Entries.emplace_back(entry.Name, *shown[index]);
    if (entry.Kind == ShownKind::Directory)
      listing.Subdirectories.push_back(JoinSource(sourcePath, entry.SourceName));
  }
  return 0;
}

// A listing made ahead is taken when prepared_ has one for this directory; otherwise it is made
// now with the threads planned for one listing.
int MountedTree::List(std::string_view path, ShownEntries& entries) {
  return Guarded<int>(path, [&] {
    Resolved resolved;
    if (const int error = ResolveDirectory(path, resolved); error != 0)
      return error;
    ShownListing listing;
    int error = 0;
    if (!prepared_.Take(resolved.SourcePath, error, listing))
      error = MakeListing(resolved.SourcePath, PlanMountThreads().PerListing, listing);
    if (error != 0)
      return error;
    // A program that lists a directory often goes on into its subdirectories (a walk, a file
    // manager): their listings are made meanwhile, on processor time nobody else wants.
    prepared_.Prepare(listing.Subdirectories);
    entries = std::move(listing.Entries);
    return 0;
  });
}

// The file's state is read from its handle once it is open, and later reads compare against it. An
// encrypted file whose length cannot be read is not handed out; the shared pointer is reset before
// -EIO is returned.
int MountedTree::OpenResolved(const Resolved& resolved, std::shared_ptr<OpenedShownFile>& file) {
  if (resolved.Entry.Kind == ShownKind::Directory)
    return -EISDIR;
  const OpenedFile opened = OpenFileBelow(source_, resolved.SourcePath);
  if (opened.handle < 0)
    return MountFailure(opened.error);
  file = std::make_shared<OpenedShownFile>(opened.handle, resolved.Entry.Kind,
                                           resolved.Entry.Method, resolved.SourcePath);
  file->State = StatusOfHandle(opened.handle);
  if (file->Kind != ShownKind::EncryptedFile)
    return 0;
  // Exceptions other than those PlainLengthOf catches are noted here, and the length check below
  // then decides.
  try {
    file->PlainLength = PlainLengthOf(file->Handle, file->SourcePath, file->Method, file->State);
  } catch (const std::exception& error) {
    log_.Note(file->SourcePath + ": " + error.what());
  }
  if (file->PlainLength < 0) {
    log_.Note(file->SourcePath + ": opening refused (I/O error): its final block does not open");
    file.reset();
    return -EIO;
  }
  return 0;
}

// Resolve can return -ENOENT or -ENOTDIR, and OpenResolved adds -EISDIR for a directory.
int MountedTree::Open(std::string_view path, std::shared_ptr<OpenedShownFile>& file) {
  return Guarded<int>(path, [&] {
    Resolved resolved;
    if (const int error = Resolve(path, resolved); error != 0)
      return error;
    return OpenResolved(resolved, file);
  });
}

// The state is read without the lock and compared under it, so concurrent reads of one file agree
// on which state is current. AheadUntil is reset so that read-ahead starts again for the new
// contents. The state and length are copied out, and the rest runs unlocked on that snapshot.
int64_t MountedTree::SliceEncrypted(const std::shared_ptr<OpenedShownFile>& shared, int64_t offset,
                                    int64_t count, std::vector<PlainSlice>& slices) {
  OpenedShownFile& file = *shared;
  // A file that grew or shrank while open has a new final block: its length is read again.
  FileStatus state = StatusOfHandle(file.Handle);
  int64_t length = 0;
  {
    const std::lock_guard lock(file.Mutex);
    if (!SameState(state, file.State)) {
      file.State = state;
      file.PlainLength = PlainLengthOf(file.Handle, file.SourcePath, file.Method, state);
      file.AheadUntil = 0;
    }
    state = file.State;
    length = file.PlainLength;
  }
  if (length < 0)
    return -EIO;
  // A read at or past the plain end returns 0, end of file.
  if (offset >= length || count <= 0)
    return 0;
  const int64_t end = std::min(length, offset + count);
  const BlockCipher& cipher = Decryptor(file.Method);
  pieces_.ReadAhead(shared, cipher, offset, end);
  for (int64_t position = offset; position < end;) {
    // Example: a position of 3 * kPieceBytes + 100 falls in piece 3, and the slice skips its first
    // 100 bytes. take stops at the end of the read or of the piece, whichever comes first.
    const int64_t index = position / PlainPieces::kPieceBytes;
    PlainChunk piece = pieces_.Piece(file, cipher, state, index, length);
    if (!piece)
      return -EIO;  // changed under the reader; the next read sees its new state
    const int64_t skip = position - index * PlainPieces::kPieceBytes;
    const int64_t take =
        std::min<int64_t>(end - position, static_cast<int64_t>(piece->size()) - skip);
    slices.push_back(
        {std::move(piece), static_cast<std::size_t>(skip), static_cast<std::size_t>(take)});
    position += take;
  }
  // The count is short of the request only at the end of the file.
  return end - offset;
}

// Plain files are read in pieces of at most kPieceBytes. A short read ends one slice and the loop
// asks for the rest; a read of zero bytes, the end of the file, stops it.
int64_t MountedTree::SlicePlain(const std::shared_ptr<OpenedShownFile>& file, int64_t offset,
                                int64_t count, std::vector<PlainSlice>& slices) {
  int64_t arrived = 0;
  while (arrived < count) {
    const std::shared_ptr<PlainBytes> piece = pieces_.NewPiece(
        static_cast<std::size_t>(std::min<int64_t>(count - arrived, PlainPieces::kPieceBytes)));
    const FileTransfer moved = ReadFromFileAt(file->Handle, offset + arrived, piece->data(),
                                              static_cast<int32_t>(piece->size()));
    if (moved.Error != 0)
      return -moved.Error;
    if (moved.Bytes <= 0)
      break;
    slices.push_back({piece, 0, static_cast<std::size_t>(moved.Bytes)});
    arrived += moved.Bytes;
  }
  return arrived;
}

int64_t MountedTree::ReadSlices(const std::shared_ptr<OpenedShownFile>& file, int64_t offset,
                                int64_t count, std::vector<PlainSlice>& slices) {
  // The slices already held before this call are kept; only those added by it are dropped on
  // failure.
  const std::size_t before = slices.size();
  const auto result = Guarded<int64_t>(file->SourcePath, [&]() -> int64_t {
    if (file->Kind != ShownKind::EncryptedFile)
      return SlicePlain(file, offset, count, slices);
    try {
      return SliceEncrypted(file, offset, count, slices);
    } catch (const EFinalBlockRejected&) {
      log_.Note(file->SourcePath + ": wrong pass phrase or damaged file; read refused");
      return -EIO;
    }
  });
  // A failed read hands over nothing, whatever it had gathered.
  if (result < 0)
    slices.erase(slices.begin() + static_cast<std::ptrdiff_t>(before), slices.end());
  return result;
}

int64_t MountedTree::Read(const std::shared_ptr<OpenedShownFile>& file, int64_t offset,
                          uint8_t* buffer, int64_t count) {
  // The count is capped at 1 << 30, so it fits the 32-bit count that ReadFromFileAt takes. A
  // larger request returns a short count.
  if (file->Kind != ShownKind::EncryptedFile) {
    const FileTransfer moved = ReadFromFileAt(
        file->Handle, offset, buffer, static_cast<int32_t>(std::min<int64_t>(count, 1 << 30)));
    return moved.Error != 0 ? -ErrorNumberOf(moved.Error) : moved.Bytes;
  }
  // buffer must hold count bytes. The slices are copied in order, and after a failure there are
  // none, so nothing is written.
  std::vector<PlainSlice> slices;
  const int64_t result = ReadSlices(file, offset, count, slices);
  uint8_t* target = buffer;
  for (const PlainSlice& slice : slices) {
    std::memcpy(target, slice.Piece->data() + slice.Offset, slice.Count);
    target += slice.Count;
  }
  return result;
}

void MountedTree::Close(std::shared_ptr<OpenedShownFile>& file) {
  file.reset();
}

int MountedTree::ResolveDirectory(std::string_view path, Resolved& resolved) {
  if (const int error = Resolve(path, resolved); error != 0)
    return error;
  return resolved.Entry.Kind == ShownKind::Directory ? 0 : -ENOTDIR;
}

// The directory is listed from the source directly, not from the cache, with every version and
// incomplete copies as the settings say. Only encrypted copies the backup model takes are kept.
int MountedTree::EveryCopyIn(const std::string& sourcePath, std::vector<BackupEntry>& copies) {
  std::vector<DirectoryEntry> listed;
  if (const int error = ListSourceDirectory(source_, sourcePath, listed); error != 0)
    return MountFailure(error);
  std::vector<ListedName> names;
  names.reserve(listed.size());
  for (const DirectoryEntry& entry : listed)
    names.push_back({entry.Name, entry.Kind});
  BackupChoices every;
  every.Versions = VersionChoice::All;
  every.IncludeIncomplete = settings_.IncludeIncomplete;
  copies = ReadBackupDirectory(names, every);
  std::erase_if(
      copies, [](const BackupEntry& entry) { return !IsTaken(entry.Verdict) || !entry.Encrypted; });
  return 0;
}

// A directory has no versions: -EINVAL. A plain file has one, itself, marked shown. An encrypted
// file's versions are the copies sharing its FileName. A version is shown when its source name is
// among the current planned entries, and one whose attributes fail is dropped without failing the
// call.
int MountedTree::Versions(std::string_view path, std::vector<ShownVersion>& versions) {
  return Guarded<int>(path, [&] {
    Resolved resolved;
    if (const int error = Resolve(path, resolved); error != 0)
      return error;
    if (resolved.Entry.Kind == ShownKind::Directory)
      return -EINVAL;
    versions.clear();
    if (resolved.Entry.Kind == ShownKind::PlainFile) {
      ShownVersion only{resolved.Entry.Name, resolved.Entry.SourceName, std::nullopt, true, {}};
      if (const int error = AttributesOf(resolved, StatusOfEntryBelow(source_, resolved.SourcePath),
                                         source_, resolved.SourcePath, only.Attributes);
          error != 0)
        return error;
      versions.push_back(std::move(only));
      return 0;
    }
    const std::string directory = ParentOfSource(resolved.SourcePath);
    std::vector<BackupEntry> copies;
    if (const int error = EveryCopyIn(directory, copies); error != 0)
      return error;
    const std::string fileName = FileNameOfCopy(resolved.Entry.SourceName);
    SharedShownEntries shown;
    if (const int error = listings_.Entries(directory, false, shown); error != 0)
      return error;
    for (const BackupEntry& entry : copies) {
      if (entry.FileName != fileName)
        continue;
      ShownVersion version{entry.PlainName, entry.SourceName, std::nullopt, false, {}};
      if (entry.Stamp)
        version.StampSeconds = StampSeconds(*entry.Stamp, false);
      version.Shown = std::any_of(shown->begin(), shown->end(), [&](const ShownEntry& candidate) {
        return candidate.SourceName == entry.SourceName;
      });
      const Resolved copy{JoinSource(directory, entry.SourceName),
                          {entry.PlainName, entry.SourceName, ShownKind::EncryptedFile,
                           entry.Method, 0, version.StampSeconds}};
      const int failed = Guarded<int>(copy.SourcePath, [&] {
        return AttributesOf(copy, StatusOfEntryBelow(source_, copy.SourcePath), source_,
                            copy.SourcePath, version.Attributes);
      });
      if (failed == 0)
        versions.push_back(std::move(version));
    }
    return 0;
  });
}

// Counts are keyed by shown name and given only for an encrypted entry shown under its FileName,
// with ".zip" for an archive, not under its stamp. Example: three copies with FileName "r.txt",
// one of them shown as "r.txt", give counts["r.txt"] = 3. The string views point into copies,
// which outlives both maps.
int MountedTree::CopyCounts(std::string_view path, std::map<std::string, std::size_t>& counts) {
  return Guarded<int>(path, [&] {
    Resolved resolved;
    if (const int error = ResolveDirectory(path, resolved); error != 0)
      return error;
    std::vector<BackupEntry> copies;
    if (const int error = EveryCopyIn(resolved.SourcePath, copies); error != 0)
      return error;
    std::map<std::string_view, std::size_t> copiesOfFile;
    // By source name: the copy's file, and the name it shows under when not under its stamp.
    std::map<std::string_view, std::pair<std::string_view, std::string>> fileOfSourceName;
    for (const BackupEntry& copy : copies) {
      ++copiesOfFile[copy.FileName];
      fileOfSourceName.emplace(
          copy.SourceName,
          std::pair(std::string_view(copy.FileName), copy.FileName + (copy.Archive ? ".zip" : "")));
    }
    SharedShownEntries shown;
    if (const int error = listings_.Entries(resolved.SourcePath, false, shown); error != 0)
      return error;
    counts.clear();
    for (const ShownEntry& entry : *shown) {
      const auto file = fileOfSourceName.find(entry.SourceName);
      if (entry.Kind == ShownKind::EncryptedFile && file != fileOfSourceName.end() &&
          file->second.second == entry.Name)
        counts.emplace(entry.Name, copiesOfFile[file->second.first]);
    }
    return 0;
  });
}

// The versions are read first, and the path is resolved again to open the matching one. Its method
// is described from the version's own source name, not taken from the entry.
int MountedTree::OpenVersion(std::string_view path, std::string_view versionName,
                             std::shared_ptr<OpenedShownFile>& file) {
  std::vector<ShownVersion> versions;
  if (const int error = Versions(path, versions); error != 0)
    return error;
  return Guarded<int>(path, [&] {
    Resolved resolved;
    if (const int error = Resolve(path, resolved); error != 0)
      return error;
    for (const ShownVersion& version : versions) {
      if (version.Name != versionName)
        continue;
      resolved.SourcePath = JoinSource(ParentOfSource(resolved.SourcePath), version.SourceName);
      resolved.Entry.SourceName = version.SourceName;
      resolved.Entry.Method =
          DescribeBackupName(version.SourceName, FileKind::Regular, VersionChoice::All).Method;
      return OpenResolved(resolved, file);
    }
    return -ENOENT;
  });
}

// Only nonempty regular files whose size is a whole number of cipher blocks go into the sample.
bool MountedTree::HoldsWholeBlocks(const std::string& directory, const ShownEntry& entry) {
  const FileStatus status = StatusOfEntryBelow(source_, JoinSource(directory, entry.SourceName));
  const int64_t block = CipherMethodFor(entry.Method).BlockSize;
  return status.Kind == FileKind::Regular && status.Size > 0 && status.Size % block == 0;
}

// Directories are visited breadth-first from the source through the listing cache. The search
// stops at limit files or kSampledDirectories directories, whichever comes first.
std::vector<std::pair<std::string, EncryptionMethod>> MountedTree::SampleEncryptedFiles(
    std::size_t limit) {
  std::vector<std::pair<std::string, EncryptionMethod>> sample;
  std::deque<std::string> directories{""};
  std::size_t visited = 0;
  while (!directories.empty() && sample.size() < limit && visited < kSampledDirectories) {
    const std::string directory = directories.front();
    directories.pop_front();
    ++visited;
    SharedShownEntries entries;
    // A directory that cannot be planned is left out of the sample, not the mount.
    if (Guarded<int>(directory, [&] { return listings_.Entries(directory, false, entries); }) != 0)
      continue;
    for (const ShownEntry& entry : *entries) {
      if (entry.Kind == ShownKind::Directory)
        directories.push_back(JoinSource(directory, entry.SourceName));
      else if (entry.Kind == ShownKind::EncryptedFile && sample.size() < limit &&
               HoldsWholeBlocks(directory, entry))
        sample.emplace_back(JoinSource(directory, entry.SourceName), entry.Method);
    }
  }
  // The earlier versions counted while sampling are reported in one note, and the count is taken,
  // so they are not reported twice.
  if (const std::size_t versions = listings_.TakeCountedVersions(); versions > 0) {
    log_.Note("left out " + std::to_string(versions) +
              (versions == 1 ? " earlier version" : " earlier versions") +
              " in the directories read so far: " +
              (settings_.Versions == VersionChoice::Current
                   ? "--versions latest shows the newest of a file without a current copy, "
                     "--versions all every version"
                   : "--versions all shows them") +
              "; --verbose names each");
  }
  return sample;
}

}  // namespace ostrel
