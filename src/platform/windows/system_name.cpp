/*
 * Turns a program path into the wide name passed to the Windows file calls. SystemNameOf refuses
 * embedded NULs, empty names and any component the system would silently change. It passes a name
 * that already carries a "\\?\" or "\\.\" prefix through unchanged. Any other name is made
 * absolute by FullSystemPath and then given its long-path form; failures return an empty name with
 * a Windows error code.
 */
#include "platform/windows/system_name.h"

#include <windows.h>

// The long-path rule belongs to the file stream's interface; the Windows layer is where it is
// applied.
#include "cipher/wide_file_stream.h"
#include "platform/windows/changed_names.h"
#include "platform/windows/name_text.h"

namespace ostrel::windows {
namespace {

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

bool HasPrefix(std::wstring_view name) {
  return name.size() >= 4 && IsSeparator(name[0]) && IsSeparator(name[1]) &&
         (name[2] == L'?' || name[2] == L'.') && IsSeparator(name[3]);
}

bool HasChangedComponent(std::wstring_view name) {
  std::size_t start = 0;
  // The <= also visits the empty component after a trailing separator, and a name without
  // separators is checked as one component.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end]))
      ++end;
    std::wstring_view component = name.substr(start, end - start);
    // "C:a" names "a" in drive C's current directory.
    if (start == 0 && component.size() >= 2 && component[1] == L':')
      component.remove_prefix(2);
    if (IsChangedBySystem(component))
      return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::wstring FullSystemPath(std::wstring_view name) {
  const std::wstring terminated(name);
  // With no buffer the call returns the size needed, counting the NUL; with one that fits, it
  // returns the length without the NUL, hence length < size means success.
  DWORD size = ::GetFullPathNameW(terminated.c_str(), 0, nullptr, nullptr);
  while (size > 0) {
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(terminated.c_str(), size, full.data(), nullptr);
    if (length < size) {
      full.resize(length);
      return full;
    }
    size = length;  // the current directory grew meanwhile
  }
  return {};
}

SystemName SystemNameOf(std::string_view name) {
  if (name.find('\0') != std::string_view::npos)
    return {{}, ERROR_INVALID_NAME};
  const std::wstring wide = WidenName(name);
  if (wide.empty())
    return {{}, ERROR_PATH_NOT_FOUND};
  if (HasPrefix(wide))
    return {wide, 0};
  if (HasChangedComponent(wide))
    return {{}, ERROR_INVALID_NAME};
  const std::wstring full = FullSystemPath(wide);
  if (full.empty())
    return {{}, static_cast<int>(::GetLastError())};
  const std::u16string prefixed = LongPathName(
      std::u16string_view(reinterpret_cast<const char16_t*>(full.data()), full.size()));
  return {std::wstring(reinterpret_cast<const wchar_t*>(prefixed.data()), prefixed.size()), 0};
}

}  // namespace ostrel::windows
