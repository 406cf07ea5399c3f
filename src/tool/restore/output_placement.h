// Where a run over trees may put its outputs: not into a tree it reads. A decrypted file written
// into a backup folder may be uploaded unencrypted by the synchronizer that watches it, and a run
// whose outputs land in the tree it walks reads them back as inputs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ostrel {

struct TreeHoldingOutputs {
  std::string Tree;     // as the run was given it
  bool Itself = false;  // the output directory is the tree itself, not a directory below it
};

// The first of paths that is a directory holding outputDirectory: the directory itself or one
// below it. Directories are told by device and inode, so that links and other spellings of one
// directory are seen through; an output directory that does not exist yet is judged by its
// nearest existing ancestor. Paths that are not directories are passed over.
std::optional<TreeHoldingOutputs> TreeHoldingOutputDirectory(const std::string& outputDirectory,
                                                             const std::vector<std::string>& paths);

}  // namespace ostrel
