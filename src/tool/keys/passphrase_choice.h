// Where the pass phrase of a run comes from, as the command line chose: the terminal unless one
// of the other sources is named, the code page it is converted to, and how it is judged.
#pragma once

#include <optional>
#include <string>

namespace ostrel {

struct PassphraseChoice {
  std::optional<std::string> File;  // "-": standard input
  std::optional<std::string> EnvironmentVariable;
  std::optional<int> Descriptor;
  std::optional<std::string> CodePage;
  // Take a pass phrase that the judgement of the run's files could not prove right (see
  // passphrase_judgement.h); one judged wrong is refused all the same.
  bool AcceptUnproven = false;
};

}  // namespace ostrel
