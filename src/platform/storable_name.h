// Whether this system can hold a file under a given name. A backup made on one system may name
// files that another refuses ("question?.txt" on Windows) or would silently store under another
// name ("notes." as "notes"); a restore says so before it writes, in words that tell the user
// what to do, instead of failing with the system's bare "invalid name".
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// Empty when a file or directory can be stored under `component` (one name, no separators);
// else why not, naming the offending character or form.
std::string WhyNameCannotBeStored(std::string_view component);

}  // namespace ostrel
