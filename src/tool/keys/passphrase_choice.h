// Where the pass phrase of a run comes from, as the command line chose: the terminal unless one
// of the other sources is named, the code page it is converted to, and how it is judged.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ostrel {

// One more pass phrase of a run over files encrypted under more than one (a user who changed it):
// exactly one of its sources is set.
struct OtherPassphrase {
  std::optional<std::string> File;
  std::optional<std::string> EnvironmentVariable;
  std::optional<int> Descriptor;
};

struct PassphraseChoice {
  std::optional<std::string> File;  // "-": standard input
  std::optional<std::string> EnvironmentVariable;
  std::optional<int> Descriptor;
  std::optional<std::string> CodePage;
  // Take a pass phrase that the judgement of the run's files could not prove right (see
  // passphrase_judgement.h); one judged wrong is refused all the same.
  bool AcceptUnproven = false;
  // Further pass phrases, in the order given, tried on each file after the first one (see
  // key_ring.h). They take the code page of the first; none is typed at the terminal.
  std::vector<OtherPassphrase> Others;
};

}  // namespace ostrel
