// The names that Windows does not store as given: it keeps device names ("CON", "nul.txt") for
// its devices in every directory, and drops trailing dots and blanks ("a." opens "a").
#pragma once

#include <string_view>

namespace ostrel::windows {

// "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "COM1".."COM9", "LPT1".."LPT9", with any
// extension and in any case.
bool IsDeviceName(std::wstring_view component);

// A component that the system would take for another name: a device name, or one ending in a
// dot or a blank ("." and ".." excepted).
bool IsChangedBySystem(std::wstring_view component);

}  // namespace ostrel::windows
