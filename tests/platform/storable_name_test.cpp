// The names a restore refuses before writing, because this system cannot hold them: on Windows
// its reserved characters, device names and trailing dots and blanks; on POSIX systems every
// name a directory can list.
#include "platform/storable_name.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel {
namespace {

struct NameCase {
  std::string Name;
  std::string WindowsReason;  // empty: storable on Windows too
};

const NameCase kCases[] = {
    {"report.txt", ""},
    {"Проекты", ""},
    {"a.b.c", ""},
    {"question?.txt", "\"?\" is not allowed in a Windows file name"},
    {"a:b", "\":\" is not allowed in a Windows file name"},
    {"star*", "\"*\" is not allowed in a Windows file name"},
    {"back\\slash", "\"\\\" is not allowed in a Windows file name"},
    {"quote\"d", "\"\"\" is not allowed in a Windows file name"},
    {"pipe|<>", "\"|\" is not allowed in a Windows file name"},
    {"tab\there", "a Windows file name cannot hold control characters"},
    {"CON", "Windows keeps this name for a device"},
    {"nul.txt", "Windows keeps this name for a device"},
    {"com1", "Windows keeps this name for a device"},
    {"notes.", "Windows drops a dot or a blank at the end of a file name"},
    {"notes ", "Windows drops a dot or a blank at the end of a file name"},
};

TEST(StorableName, RefusesWhatTheSystemCannotHoldAndSaysWhy) {
  for (const NameCase& c : kCases) {
#ifdef _WIN32
    EXPECT_EQ(WhyNameCannotBeStored(c.Name), c.WindowsReason) << c.Name;
#else
    EXPECT_EQ(WhyNameCannotBeStored(c.Name), "") << c.Name;
#endif
  }
}

}  // namespace
}  // namespace ostrel
