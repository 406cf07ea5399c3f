/*
 * Starts the real program once per mount through /bin/sh in the background, polls the kernel's
 * mount table until the mount shows, and at teardown unmounts and waits for the program, killing
 * it if it hangs. Mount must run before Unmount or AwaitEnd, since both use mount_. Unmount resets
 * mount_, so TearDown only deals with a mount a test left behind. When the program does not end
 * after an unmount, the failure reports each thread's kernel wait state from /proc and the
 * program's log.
 */
#include "mount_fixture.h"

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "support/process.h"

namespace ostrel::testing_support {
namespace {

// Bounds both the wait for the mount to show and the wait for the program to end.
constexpr auto kPatience = std::chrono::seconds(20);

// A file of /proc, without its closing newline.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  std::string whole = text.str();
  // Only one trailing newline is dropped, so a file like stack keeps its inner lines.
  if (whole.ends_with('\n'))
    whole.pop_back();
  return whole;
}

// Each thread of the process: its name, its state and where in the kernel it waits.
std::string ThreadsOf(pid_t process) {
  std::ostringstream text;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(process) + "/task";
  // The error_code form stops the loop instead of throwing when the process has already gone.
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    const std::string status = FileText(task.path() / "stat");
    // The thread name may itself hold ")", so the last one ends it; the state letter follows ") ".
    // For "12 (a b) S 1", nameEnd is at ")" and the letter read is "S".
    const std::size_t nameEnd = status.rfind(')');
    text << "thread " << task.path().filename().string() << " (" << FileText(task.path() / "comm")
         << ") state " << (nameEnd == std::string::npos ? "?" : status.substr(nameEnd + 2, 1))
         << ", waits in " << FileText(task.path() / "wchan") << "\n"
         << FileText(task.path() / "stack") << "\n";
  }
  return text.str();
}

}  // namespace

bool MountTableHas(const std::string& path) {
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string field;
    // Skips to the fifth field of a mountinfo line, the mount point; the loop leaves that field in
    // field.
    for (int index = 0; index < 5 && fields >> field; ++index) {
    }
    if (field == path)
      return true;
  }
  return false;
}

void MountTest::SetUp() {
  std::filesystem::create_directory(PathOf("source"));
  std::filesystem::create_directory(PathOf("mnt"));
}

void MountTest::TearDown() {
  if (IsMounted()) {
    // A plain unmount fails while the mount is busy; the lazy one detaches it anyway.
    if (RunProcess("/bin/fusermount3", {"-u", PathOf("mnt")}).ExitCode != 0)
      RunProcess("/bin/fusermount3", {"-uz", PathOf("mnt")});
  }
  if (mount_) {
    if (!AwaitEnd())
      mount_->Signal(SIGKILL);
    mount_.reset();
  }
}

void MountTest::WriteEncrypted(const std::string& name, EncryptionMethod method,
                               const std::string& plain, const std::string& passphrase) const {
  std::filesystem::create_directories(std::filesystem::path(SourceOf(name)).parent_path());
  WriteFileBytes(SourceOf(name), EncryptWithLibrary(method, plain, passphrase));
}

bool MountTest::IsMounted() const {
  return MountTableHas(PathOf("mnt"));
}

std::string MountTest::Log() const {
  return Exists("mount.log") ? Read("mount.log") : std::string();
}

void MountTest::Mount(const std::vector<std::string>& options, const std::string& passphrase) {
  ToolCall call;
  // In sh -c, $0 is kOstrel and "$@" is the options followed by source and mnt. The exec makes the
  // background process the program itself, so Signal and Pid reach it. Stderr goes to $LOG.
  call.Arguments = {"-c", "exec \"$0\" mount -f --passphrase-env OSTREL_PW \"$@\" 2>\"$LOG\"",
                    kOstrel};
  call.Arguments.insert(call.Arguments.end(), options.begin(), options.end());
  call.Arguments.insert(call.Arguments.end(), {PathOf("source"), PathOf("mnt")});
  // Stamps are read as local time; UTC makes the expected times plain.
  call.Environment = {{"OSTREL_PW", passphrase}, {"LOG", PathOf("mount.log")}, {"TZ", "UTC"}};
  mount_ = std::make_unique<BackgroundTool>("/bin/sh", call);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!IsMounted()) {
    // FAIL returns from Mount only and leaves mount_ set for TearDown, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    if (mount_->HasEnded() || std::chrono::steady_clock::now() > deadline) {
      FAIL() << "ostrel mount did not mount: " << Log();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int MountTest::Unmount() {
  const ProcessResult unmounted = RunProcess("/bin/fusermount3", {"-u", PathOf("mnt")});
  EXPECT_EQ(unmounted.ExitCode, 0) << unmounted.Stderr;
  // mount_ is kept so that TearDown can kill the program.
  if (!AwaitEnd())
    return -1;  // the teardown ends it
  const ToolRun run = mount_->Wait();
  mount_.reset();
  return run.ExitCode;
}

bool MountTest::AwaitEnd() {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!mount_->HasEnded() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (mount_->HasEnded())
    return true;
  ADD_FAILURE() << "ostrel mount did not end within " << kPatience.count()
                << " s of the unmount; its threads:\n"
                << ThreadsOf(mount_->Pid()) << "its log:\n"
                << Log();
  return false;
}

std::vector<std::string> MountTest::Listing(const std::string& directory) const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(MountedOf(directory)))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ostrel::testing_support
