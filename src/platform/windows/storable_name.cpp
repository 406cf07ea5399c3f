/*
 * Finds why one path component cannot be a Windows file name: it returns a readable reason, or an
 * empty string when the component can be stored.
 */
#include "platform/storable_name.h"

#include <string>

#include "platform/windows/changed_names.h"
#include "platform/windows/name_text.h"

namespace ostrel {
namespace {

constexpr std::string_view kReservedCharacters = "<>:\"/\\|?*";

std::string Quoted(char c) {
  return std::string("\"") + c + "\"";
}

}  // namespace

std::string WhyNameCannotBeStored(std::string_view component) {
  for (const char c : component) {
    if (kReservedCharacters.find(c) != std::string_view::npos)
      return Quoted(c) + " is not allowed in a Windows file name";
    // The cast makes bytes of 0x80 and above count as high values rather than negative ones, so
    // UTF-8 bytes are not taken for control characters.
    if (static_cast<unsigned char>(c) < 0x20)
      return "a Windows file name cannot hold control characters";
  }
  const std::wstring wide = windows::WidenName(component);
  if (windows::IsDeviceName(wide))
    return "Windows keeps this name for a device";
  if (windows::IsChangedBySystem(wide))
    return "Windows drops a dot or a blank at the end of a file name";
  return {};
}

}  // namespace ostrel
