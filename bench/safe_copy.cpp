// The least a restore that publishes whole files can cost: copies a tree of plain files without
// decrypting or flushing anything, publishing each output in one of three ways, so that
// bench/tool-tree can set ostrel decrypt -r --no-sync beside the floor of its way of writing.
//
//   safe_copy [--unnamed | --direct] SOURCE TARGET
//
//   (default)  written under a temporary name, then renamed with RENAME_NOREPLACE: what a restore
//              does so that no reader ever sees a part-written file under its real name;
//   --unnamed  written to an unnamed file (O_TMPFILE), then linked under its name through
//              /proc/self/fd: the same guarantee without a rename;
//   --direct   created under its real name and written there, as a plain copy does.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum class Publishing { TemporaryName, Unnamed, Direct };

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "safe_copy: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

void CopyBytes(int input, int output, const std::string& name) {
  static std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = read(input, buffer.data(), buffer.size());
    if (got < 0) Fail("read " + name);
    if (got == 0) return;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(output, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0) Fail("write " + name);
      done += put;
    }
  }
}

int CreateOutput(int directory, const std::string& name, Publishing publishing,
                 std::string& temporary) {
  int output = -1;
  switch (publishing) {
    case Publishing::Direct:
      output = openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      break;
    case Publishing::Unnamed:
      output = openat(directory, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644);
      break;
    case Publishing::TemporaryName:
      temporary = "." + name + ".partial";
      output =
          openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      break;
  }
  if (output < 0) Fail("create " + name);
  return output;
}

void Publish(int directory, int output, const std::string& name, Publishing publishing,
             const std::string& temporary) {
  if (publishing == Publishing::Unnamed) {
    const std::string link = "/proc/self/fd/" + std::to_string(output);
    if (linkat(AT_FDCWD, link.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
      Fail("link " + name);
  }
  if (close(output) != 0) Fail("close " + name);
  if (publishing == Publishing::TemporaryName &&
      renameat2(directory, temporary.c_str(), directory, name.c_str(), RENAME_NOREPLACE) != 0)
    Fail("rename " + name);
}

void CopyTree(int source, int target, Publishing publishing) {
  DIR* listing = fdopendir(source);
  if (listing == nullptr) Fail("list");
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (entry->d_type == DT_DIR) {
      if (mkdirat(target, name.c_str(), 0755) != 0) Fail("mkdir " + name);
      const int inner_source = openat(source, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      const int inner_target = openat(target, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (inner_source < 0 || inner_target < 0) Fail("open directory " + name);
      CopyTree(inner_source, inner_target, publishing);
      close(inner_target);
      continue;
    }
    const int input = openat(source, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) Fail("open " + name);
    std::string temporary;
    const int output = CreateOutput(target, name, publishing, temporary);
    CopyBytes(input, output, name);
    close(input);
    Publish(target, output, name, publishing, temporary);
  }
  closedir(listing);
}

}  // namespace

int main(int argc, char** argv) {
  Publishing publishing = Publishing::TemporaryName;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--unnamed") == 0) {
    publishing = Publishing::Unnamed;
    first = 2;
  } else if (argc > 1 && std::strcmp(argv[1], "--direct") == 0) {
    publishing = Publishing::Direct;
    first = 2;
  }
  if (argc - first != 2) {
    std::fprintf(stderr, "usage: safe_copy [--unnamed | --direct] SOURCE TARGET\n");
    return 2;
  }
  const int source = open(argv[first], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (source < 0) Fail(argv[first]);
  if (mkdir(argv[first + 1], 0755) != 0) Fail(argv[first + 1]);
  const int target = open(argv[first + 1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (target < 0) Fail(argv[first + 1]);
  CopyTree(source, target, publishing);
  close(target);
  return 0;
}
