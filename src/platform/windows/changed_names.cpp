/*
 * Tells whether Windows would store a path component under another name: a reserved device name,
 * with any extension and in any case, or a name ending in a dot or blank.
 */
#include "platform/windows/changed_names.h"

#include <array>
#include <cwctype>
#include <string>

namespace ostrel::windows {

bool IsDeviceName(std::wstring_view component) {
  // Only the part before the first dot counts, with its trailing blanks dropped: "nul .txt" gives
  // "NUL", a device.
  std::wstring base(component.substr(0, component.find(L'.')));
  while (!base.empty() && base.back() == L' ')
    base.pop_back();
  for (wchar_t& c : base)
    c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  static constexpr std::array<std::wstring_view, 6> kFixed = {L"CON", L"PRN",    L"AUX",
                                                              L"NUL", L"CONIN$", L"CONOUT$"};
  for (const std::wstring_view device : kFixed) {
    if (base == device)
      return true;
  }
  // COM1..COM9 and LPT1..LPT9, also with the superscript digits the system counts as digits.
  if (base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT"))) {
    // The fourth character decides, so "COM0" is no device, and "COM10" fails the length test.
    const wchar_t digit = base[3];
    return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
           digit == L'\u00B3';
  }
  return false;
}

bool IsChangedBySystem(std::wstring_view component) {
  // "." and ".." end in a dot, yet they name the directories themselves.
  if (component.empty() || component == L"." || component == L"..")
    return false;
  return component.back() == L'.' || component.back() == L' ' || IsDeviceName(component);
}

}  // namespace ostrel::windows
