// The server's connections: one listening socket, and each accepted connection served on a thread
// of its own, its requests one after another, so that a slow decryption or a slow client holds up
// no one else. The number of connections at once is bounded; more wait to be accepted, except that
// a connection that has not yet shown the token gives way to a new one, and a connection whose
// client does not send or take its bytes in time is shut (see connection_watch.h), so that
// clients that only connect cannot lock the others out. SIGINT and
// SIGTERM (Ctrl-C), and on Windows the console's events (Ctrl-C, Ctrl-Break, the console closing,
// logging off, shutting down) stop it: no new connection is taken, the open ones are shut, and Run
// returns once every thread has ended.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

#include "tool/mount/mount_log.h"
#include "tool/serve/connection_watch.h"
#include "tool/serve/listen_address.h"
#include "tool/serve/request_router.h"

namespace ostrel {

class HttpServer {
 public:
  // Binds the address; raises std::runtime_error with the system's reason when it cannot.
  HttpServer(const ListenAddress& address, std::size_t maxConnections,
             ConnectionTimeouts timeouts = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The address bound, with the port the system chose for port 0.
  ListenAddress Bound() const;

  // Serves until a stopping signal arrives.
  void Run(RequestRouter& router, MountLog& log);

 private:
  struct Connection {
    explicit Connection(boost::asio::ip::tcp::socket socket) : Socket(std::move(socket)) {}
    boost::asio::ip::tcp::socket Socket;
    std::thread Thread;
    ConnectionWatch Watch;
    bool Shut = false;  // by the server, which waits for its thread to end
  };

  void Accept();
  // Under the lock: the connections that still count against the bound.
  std::size_t OpenConnections() const;
  // Under the lock: shuts the oldest connection that has not shown the token and is waiting for
  // a request; false when there is none.
  bool ShutOneUntrusted();
  // Shuts the connections past their deadlines, and again after a while.
  void Watch();
  void Ended(std::list<Connection>::iterator connection);
  void Stop();

  boost::asio::io_context control_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::signal_set signals_;
  boost::asio::steady_timer watchdog_;
  const std::size_t maxConnections_;
  const ConnectionTimeouts timeouts_;
  bool accepting_ = false;  // an accept is pending
  bool stopping_ = false;
  RequestRouter* router_ = nullptr;
  MountLog* log_ = nullptr;
  std::mutex mutex_;  // guards the list, which connection threads' sockets the stop shuts
  std::list<Connection> connections_;
};

}  // namespace ostrel
