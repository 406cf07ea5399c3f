// An HTTP client that costs next to nothing to receive with: one GET, its status line and header
// read and checked, then exactly Content-Length bytes of body discarded inside the kernel
// (recv with MSG_TRUNC on a TCP socket drops the bytes without copying them to user space). It is
// the socket's counterpart of writing into /dev/null, so that a server's throughput over loopback
// is not bounded by the processor time its client spends copying what it receives.
//   discarding_get http://ADDRESS:PORT/PATH
// Prints the body's bytes and the seconds from connecting to the last byte. Linux only: elsewhere
// MSG_TRUNC does not discard a stream socket's bytes. ADDRESS is a numeric IPv4 address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const std::string& message) {
  (void)std::fprintf(stderr, "discarding_get: %s\n", message.c_str());
  std::exit(1);
}

[[noreturn]] void FailSystem(const std::string& what) {
  Fail(what + ": " + std::strerror(errno));
}

struct Url {
  std::string Address;
  uint16_t Port = 0;
  std::string Authority;  // ADDRESS:PORT, for the Host field
  std::string Path;
};

Url ParseUrl(const std::string& text) {
  constexpr std::string_view kScheme = "http://";
  if (text.compare(0, kScheme.size(), kScheme) != 0)
    Fail("the address must start with http://");
  const std::size_t slash = text.find('/', kScheme.size());
  const std::size_t colon = text.find(':', kScheme.size());
  if (slash == std::string::npos || colon == std::string::npos || colon > slash)
    Fail("the address must be http://ADDRESS:PORT/PATH");
  Url url;
  url.Address = text.substr(kScheme.size(), colon - kScheme.size());
  url.Port = static_cast<uint16_t>(std::stoul(text.substr(colon + 1, slash - colon - 1)));
  url.Authority = text.substr(kScheme.size(), slash - kScheme.size());
  url.Path = text.substr(slash);
  return url;
}

int Connect(const Url& url) {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket < 0)
    FailSystem("socket");
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(url.Port);
  if (inet_pton(AF_INET, url.Address.c_str(), &peer.sin_addr) != 1)
    Fail("not a numeric IPv4 address: " + url.Address);
  if (connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0)
    FailSystem("connect");
  return socket;
}

void SendAll(int socket, const std::string& text) {
  for (std::size_t sent = 0; sent < text.size();) {
    const ssize_t moved = send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (moved < 0 && errno == EINTR)
      continue;
    if (moved < 0)
      FailSystem("send");
    sent += static_cast<std::size_t>(moved);
  }
}

// The header up to its empty line; body bytes read with it are left in after.
std::string ReadHeader(int socket, std::string& after) {
  std::string received;
  char buffer[16 * 1024];
  for (;;) {
    const std::size_t end = received.find("\r\n\r\n");
    if (end != std::string::npos) {
      after = received.substr(end + 4);
      return received.substr(0, end + 2);
    }
    if (received.size() > 64 * 1024)
      Fail("the header does not end");
    const ssize_t moved = recv(socket, buffer, sizeof buffer, 0);
    if (moved < 0 && errno == EINTR)
      continue;
    if (moved < 0)
      FailSystem("recv");
    if (moved == 0)
      Fail("the connection closed within the header");
    received.append(buffer, static_cast<std::size_t>(moved));
  }
}

// The body's length from a 200 answer's header.
uint64_t ContentLength(const std::string& header) {
  const std::size_t lineEnd = header.find("\r\n");
  const std::string statusLine = header.substr(0, lineEnd);
  if (statusLine.compare(0, 9, "HTTP/1.1 ") != 0 || statusLine.compare(9, 3, "200") != 0)
    Fail("the answer is not 200: " + statusLine);
  for (std::size_t line = lineEnd + 2; line < header.size();) {
    const std::size_t end = header.find("\r\n", line);
    const std::string field = header.substr(line, end - line);
    const std::size_t colon = field.find(':');
    if (colon != std::string::npos &&
        strcasecmp(field.substr(0, colon).c_str(), "content-length") == 0)
      return std::stoull(field.substr(colon + 1));
    line = end + 2;
  }
  Fail("the answer has no Content-Length");
}

// Drops count bytes in the kernel; they are never copied out of the socket.
void Discard(int socket, uint64_t count) {
  constexpr uint64_t kMostPerCall = uint64_t{1} << 30;
  while (count > 0) {
    const ssize_t moved =
        recv(socket, nullptr, static_cast<std::size_t>(std::min(count, kMostPerCall)), MSG_TRUNC);
    if (moved < 0 && errno == EINTR)
      continue;
    if (moved < 0)
      FailSystem("recv");
    if (moved == 0)
      Fail("the connection closed " + std::to_string(count) + " bytes before the end");
    count -= static_cast<uint64_t>(moved);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    (void)std::fprintf(stderr, "usage: discarding_get http://ADDRESS:PORT/PATH\n");
    return 2;
  }
  const Url url = ParseUrl(argv[1]);
  const auto start = std::chrono::steady_clock::now();
  const int socket = Connect(url);
  SendAll(socket, "GET " + url.Path + " HTTP/1.1\r\nHost: " + url.Authority +
                      "\r\nConnection: close\r\n\r\n");
  std::string after;
  const uint64_t length = ContentLength(ReadHeader(socket, after));
  if (after.size() > length)
    Fail("more bytes than Content-Length says");
  Discard(socket, length - after.size());
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  close(socket);
  (void)std::printf("%llu %.6f\n", static_cast<unsigned long long>(length), seconds.count());
  return 0;
}
