// Written outputs made durable in batches, as a package manager unpacks thousands of files: every
// file is written under its temporary name and its write-back started, then a batch's data are
// flushed in one pass, then its files are renamed, then the names are flushed, once per file
// system (or once per directory where the file system offers no flush of the whole). Flushing
// one file after another would wait for the disk once per file. One flush of a file system serves
// two batches: the data of one and the names of the one before it. A crash at any point leaves no
// output under its final name whose data did not reach the disk.
#pragma once

#include <string>
#include <vector>

#include "tool/restore/safe_output.h"

namespace ostrel {

// Why an output of a batch failed: no reason when it did not.
struct CommitFailure {
  std::string Reason;
  bool OutputExists = false;  // its name was taken before it could be renamed there

  bool Failed() const { return !Reason.empty(); }
};

class CommitPipeline {
 public:
  // Takes a batch of sealed outputs to the disk and renames them; their names are flushed by the
  // next call. Returns the outcome of the batch handed in before (nothing the first time): one
  // entry per output, without a reason when it is done. An output that failed before its rename
  // is removed when it is destroyed; one that failed after keeps its name.
  std::vector<CommitFailure> Add(const std::vector<SafeOutput*>& batch);
  // Flushes the names of the last batch handed in and returns its outcome, as Add does.
  std::vector<CommitFailure> Drain();

 private:
  std::vector<SafeOutput*> renamed_;  // the batch whose names wait for their flush
  std::vector<CommitFailure> renamedFailures_;
};

}  // namespace ostrel
