#include "tool/serve/http_server.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <csignal>
#include <stdexcept>

#include "platform/console_stop.h"
#include "tool/serve/http_session.h"

namespace ostrel {

using boost::asio::ip::tcp;

HttpServer::HttpServer(const ListenAddress& address, std::size_t maxConnections,
                       ConnectionTimeouts timeouts)
    : acceptor_(control_),
      signals_(control_, SIGINT, SIGTERM),
      watchdog_(control_),
      maxConnections_(maxConnections),
      timeouts_(timeouts) {
  boost::system::error_code error;
  const tcp::endpoint endpoint(boost::asio::ip::make_address(address.Address, error), address.Port);
  if (!error)
    acceptor_.open(endpoint.protocol(), error);
  if (!error)
    acceptor_.bind(endpoint, error);
  if (!error)
    acceptor_.listen(boost::asio::socket_base::max_listen_connections, error);
  if (error)
    throw std::runtime_error("cannot listen on " + address.Address + ":" +
                             std::to_string(address.Port) + ": " + error.message());
}

HttpServer::~HttpServer() = default;

ListenAddress HttpServer::Bound() const {
  const tcp::endpoint endpoint = acceptor_.local_endpoint();
  return {endpoint.address().to_string(), endpoint.port()};
}

void HttpServer::Run(RequestRouter& router, MountLog& log) {
  router_ = &router;
  log_ = &log;
  signals_.async_wait([this](const boost::system::error_code& error, int /*signal*/) {
    if (!error)
      Stop();
  });
  {
    // Windows' console events stop it as the signals do; the stop runs on the serving thread.
    StopOnConsoleEvents([this] { boost::asio::post(control_, [this] { Stop(); }); });
    struct EndedAtStop {
      ~EndedAtStop() { EndStopOnConsoleEvents(); }
    } ended;
    Accept();
    Watch();
    control_.run();
  }
  // Every connection was shut by the stop; their threads end at their next read or write.
  std::list<Connection> remaining;
  {
    const std::lock_guard lock(mutex_);
    remaining.swap(connections_);
  }
  for (Connection& connection : remaining) {
    if (connection.Thread.joinable())
      connection.Thread.join();
  }
}

void HttpServer::Accept() {
  if (stopping_ || accepting_)
    return;
  {
    const std::lock_guard lock(mutex_);
    if (OpenConnections() >= maxConnections_ && !ShutOneUntrusted())
      return;  // taken up again when a connection ends
  }
  accepting_ = true;
  acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
    accepting_ = false;
    if (stopping_)
      return;
    if (!error) {
      // Every write is a whole answer or a large part of a file: nothing is gained by holding a
      // short one back for the client's acknowledgement, which a client that waits for the rest
      // of the answer delays. Without it answers are only slower.
      boost::system::error_code delayed;
      socket.set_option(tcp::no_delay(true), delayed);
      if (delayed)
        log_->Note("a connection's short writes may wait: " + delayed.message());
      const std::lock_guard lock(mutex_);
      connections_.emplace_front(std::move(socket));
      const auto connection = connections_.begin();
      connection->Watch.Expect(timeouts_.Receive);
      connection->Thread = std::thread([this, connection] {
        try {
          ServeConnection(connection->Socket, *router_, *log_, connection->Watch, timeouts_);
        } catch (const std::exception& failure) {
          log_->Note(std::string("a connection failed: ") + failure.what());
        }
        boost::asio::post(control_, [this, connection] { Ended(connection); });
      });
    } else if (error != boost::asio::error::operation_aborted) {
      log_->Note("accepting a connection failed: " + error.message());
    }
    Accept();
  });
}

void HttpServer::Ended(std::list<Connection>::iterator connection) {
  if (stopping_)
    return;  // Run joins it
  std::thread thread;
  {
    const std::lock_guard lock(mutex_);
    thread = std::move(connection->Thread);
    connections_.erase(connection);
  }
  thread.join();
  Accept();
}

std::size_t HttpServer::OpenConnections() const {
  return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(),
                                                [](const Connection& c) { return !c.Shut; }));
}

bool HttpServer::ShutOneUntrusted() {
  // The newest are first: the oldest one is the last found.
  Connection* oldest = nullptr;
  for (Connection& connection : connections_) {
    if (!connection.Shut && !connection.Watch.Trusted() && connection.Watch.Waiting())
      oldest = &connection;
  }
  if (oldest == nullptr)
    return false;
  boost::system::error_code ignored;
  oldest->Socket.shutdown(tcp::socket::shutdown_both, ignored);
  oldest->Shut = true;
  return true;
}

void HttpServer::Watch() {
  if (stopping_)
    return;
  {
    const auto now = ConnectionWatch::Clock::now();
    const std::lock_guard lock(mutex_);
    for (Connection& connection : connections_) {
      if (!connection.Shut && connection.Watch.Overdue(now)) {
        // An idle connection that ends is nothing to report; an answer cut short is.
        if (connection.Watch.Sending())
          log_->Note("a client took no part of its answer for " +
                     std::to_string(timeouts_.Send.count()) + " ms: its connection was shut");
        boost::system::error_code ignored;
        connection.Socket.shutdown(tcp::socket::shutdown_both, ignored);
        connection.Shut = true;
      }
    }
  }
  // A deadline is kept to within a quarter of the shorter timeout, and a second at most.
  const auto period = std::clamp(std::min(timeouts_.Receive, timeouts_.Send) / 4,
                                 std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
  watchdog_.expires_after(period);
  watchdog_.async_wait([this](const boost::system::error_code& error) {
    if (!error)
      Watch();
  });
}

void HttpServer::Stop() {
  stopping_ = true;
  watchdog_.cancel();
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  signals_.cancel(ignored);
  const std::lock_guard lock(mutex_);
  for (Connection& connection : connections_)
    connection.Socket.shutdown(tcp::socket::shutdown_both, ignored);
}

}  // namespace ostrel
