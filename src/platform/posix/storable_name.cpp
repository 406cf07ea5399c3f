#include "platform/storable_name.h"

namespace ostrel {

// Every byte but "/" and NUL may stand in a name; a name read from a directory never holds them.
std::string WhyNameCannotBeStored(std::string_view component) {
  if (component.find('\0') != std::string_view::npos)
    return "a file name cannot hold the character NUL";
  if (component.find('/') != std::string_view::npos)
    return "a file name cannot hold \"/\"";
  return {};
}

}  // namespace ostrel
