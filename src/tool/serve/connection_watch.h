// What the server watches of each connection, so that no client can hold one of the few
// connections for ever: by when it must have sent its whole next request or taken the bytes it was
// sent, and whether it has shown the token. A connection past its deadline is shut; one that has
// not shown the token gives way to a new connection when all are taken.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ostrel {

// How long a client may take: to send a whole request, counted from the end of the answer before
// it (or from connecting), and to take one write of an answer.
struct ConnectionTimeouts {
  std::chrono::milliseconds Receive{60000};
  std::chrono::milliseconds Send{60000};
};

class ConnectionWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // From now, the client has within to make the next step: to take what is written when
  // sending, else to send.
  void Expect(std::chrono::milliseconds within, bool sending = false) {
    sending_ = sending;
    deadline_ = (Clock::now() + within).time_since_epoch().count();
  }
  // Whether the step the client is waited for is taking an answer.
  bool Sending() const { return sending_; }
  // The server is working on an answer: no deadline runs meanwhile.
  void Working() { deadline_ = kNone; }
  // Whether a deadline runs: the connection waits for its client.
  bool Waiting() const { return deadline_.load() != kNone; }
  bool Overdue(Clock::time_point now) const {
    return now.time_since_epoch().count() > deadline_.load();
  }

  // A request on the connection carried the token to the right host.
  void Trust() { trusted_ = true; }
  bool Trusted() const { return trusted_; }

 private:
  static constexpr Clock::rep kNone = INT64_MAX;
  std::atomic<Clock::rep> deadline_{kNone};
  std::atomic<bool> trusted_{false};
  std::atomic<bool> sending_{false};
};

}  // namespace ostrel
