/*
 * Implements the end-to-end test helpers: key and pattern generators, file access inside the
 * fixture's scratch directory, and runs of ostrel with the pass phrase in OSTREL_PW. Every name a
 * test gives goes through PathOf, so writes, reads, trees and runs all share the one directory_.
 * OstrelKeyed only rewrites the arguments before handing them to Ostrel, which builds a ToolCall
 * and passes it to RunTool.
 */
#include "tool_fixture.h"

#include <cstring>
#include <filesystem>

#include "primitives/fold_digest.h"

namespace ostrel::testing_support {
namespace {

bool IsTripleDes(EncryptionMethod method) {
  return method == EncryptionMethod::kTripleDes;
}

}  // namespace

std::string KeyHex(EncryptionMethod method, std::string_view passphrase) {
  uint8_t key[32];
  // Triple DES takes a 16-byte key and every other method a 32-byte key; the buffer is sized for
  // the larger.
  const int length = IsTripleDes(method) ? 16 : 32;
  PassphraseToKey(key, length, passphrase);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (int i = 0; i < length; ++i) {
    // High nibble first, so the byte 0xA5 becomes "a5".
    hex.push_back(kDigits[key[i] >> 4]);
    hex.push_back(kDigits[key[i] & 0xF]);
  }
  return hex + "\n";
}

std::string PatternBytes(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  // Byte i is (7i + seed) mod 256; with seed 0 the bytes run 0, 7, 14, and so on, and because 7 is
  // odd all 256 values occur before any repeats.
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) & 0xFF);
  return bytes;
}

void ToolTest::Write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path path = PathOf(name);
  // Parent directories are created first so that names containing subdirectories can be written
  // directly.
  std::filesystem::create_directories(path.parent_path());
  WriteFileBytes(path.string(), bytes);
}

bool ToolTest::Exists(const std::string& name) const {
  // symlink_status is used so that a dangling symbolic link still counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(PathOf(name)));
}

std::map<std::string, std::string> ToolTest::TreeOf(const std::string& dir) const {
  std::map<std::string, std::string> files;
  // Without this check the recursive iterator would throw for a missing directory.
  if (!std::filesystem::exists(PathOf(dir)))
    return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(PathOf(dir))) {
    // Keys are paths relative to dir, such as "a/b.txt".
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), PathOf(dir)).string()] =
          ReadFileBytes(entry.path().string());
  }
  return files;
}

std::vector<std::string> ToolTest::TemporaryLeftovers() const {
  // Files may come and go while a program runs: errors end the listing, never the test.
  std::vector<std::string> leftovers;
  std::error_code error;
  std::filesystem::recursive_directory_iterator entry(directory_.Path(), error);
  for (; !error && entry != std::filesystem::recursive_directory_iterator();
       entry.increment(error)) {
    // Only the file name's ".ostrel-" prefix marks a temporary file, at any depth.
    if (entry->path().filename().string().starts_with(".ostrel-"))
      leftovers.push_back(entry->path().string());
  }
  return leftovers;
}

ToolRun ToolTest::Ostrel(std::vector<std::string> arguments, std::string stdinText,
                         std::string passphrase) const {
  ToolCall call;
  call.Arguments = std::move(arguments);
  call.Environment = {{"OSTREL_PW", std::move(passphrase)}};
  call.Stdin = std::move(stdinText);
  call.WorkingDirectory = directory_.Path().string();
  return RunTool(kOstrel, call);
}

ToolRun ToolTest::OstrelKeyed(std::vector<std::string> arguments, std::string stdinText,
                              std::string passphrase) const {
  // The flag goes at position 1, after the command word, so arguments must not be empty; {"cmd",
  // "x"} becomes {"cmd", "--passphrase-env", "OSTREL_PW", "x"}.
  arguments.insert(arguments.begin() + 1, {"--passphrase-env", "OSTREL_PW"});
  return Ostrel(std::move(arguments), std::move(stdinText), std::move(passphrase));
}

}  // namespace ostrel::testing_support
