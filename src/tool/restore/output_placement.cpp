#include "tool/restore/output_placement.h"

#include <utility>

#include "names/path_joining.h"
#include "platform/file_status.h"

namespace ostrel {
namespace {

// Deeper than any path a system resolves: a bound for the walk up, whatever a file system does.
constexpr int kMostLevels = 4096;

std::string ParentDirectory(const std::string& directory) {
  return JoinPath(directory, "..");
}

}  // namespace

std::optional<TreeHoldingOutputs> TreeHoldingOutputDirectory(
    const std::string& outputDirectory, const std::vector<std::string>& paths) {
  std::vector<std::pair<const std::string*, FileStatus>> trees;
  for (const std::string& path : paths) {
    const FileStatus status = StatusOfPath(path);
    if (status.Kind == FileKind::Directory)
      trees.emplace_back(&path, status);
  }
  if (trees.empty())
    return std::nullopt;

  // The run creates a missing output directory below its nearest existing ancestor; a relative
  // name without one is below the working directory.
  std::string existing = outputDirectory;
  FileStatus status = StatusOfPath(existing);
  bool itself = true;
  while (status.Kind == FileKind::Missing) {
    itself = false;
    std::string parent = ParentOf(existing);
    if (parent.empty() || parent == existing) {
      existing = std::string(1, '.');
      status = StatusOfPath(existing);
      break;
    }
    existing = std::move(parent);
    status = StatusOfPath(existing);
  }

  // Up through the parents ("..", as the system resolves it after links) to the root, which is
  // its own parent.
  for (int level = 0; level < kMostLevels && status.Kind == FileKind::Directory; ++level) {
    for (const auto& [tree, treeStatus] : trees) {
      if (status.IsSameFileAs(treeStatus))
        return TreeHoldingOutputs{*tree, itself && level == 0};
    }
    existing = ParentDirectory(existing);
    const FileStatus parent = StatusOfPath(existing);
    if (parent.IsSameFileAs(status))
      break;
    status = parent;
  }
  return std::nullopt;
}

}  // namespace ostrel
