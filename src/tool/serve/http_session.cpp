#include "tool/serve/http_session.h"

#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_status.h"
#include "tool/mount/mount_paths.h"

namespace ostrel {
namespace {

namespace http = boost::beast::http;
using boost::asio::ip::tcp;

// What one read from the tree asks for, and one write to the socket sends: a few of its pieces,
// so that the decryption ahead keeps another core busy while the socket takes them.
constexpr int64_t kStreamedBytes = 1024 * 1024;
constexpr std::size_t kHeaderLimit = 16 * 1024;

// The status line and header fields as they go out, ending in the empty line.
std::string HeaderText(const ServedResponse::header_type& header) {
  std::ostringstream text;
  text << header;
  return std::move(text).str();
}

// Asio's own completion conditions hand the socket at most 64 KiB per call; the pieces of a file go
// in one call, which the system takes at once, with one wake-up of the client instead of sixteen.
std::size_t UntilAllIsWritten(const boost::system::error_code& error, std::size_t /*written*/) {
  return error ? 0 : std::numeric_limits<std::size_t>::max();
}

// Each write must be taken within the send timeout: a client that stops reading gives up its
// connection.
struct Sending {
  ConnectionWatch& Watch;
  std::chrono::milliseconds Within;
};

// Writes the buffers whole, each call within the send timeout; false when the connection failed.
bool WriteAll(tcp::socket& socket, const std::vector<boost::asio::const_buffer>& buffers,
              const Sending& sending) {
  boost::beast::error_code error;
  sending.Watch.Expect(sending.Within, true);
  boost::asio::write(socket, buffers, UntilAllIsWritten, error);
  sending.Watch.Working();
  return !error;
}

bool SendWhole(tcp::socket& socket, ServedResponse& response, const Sending& sending) {
  boost::beast::error_code error;
  sending.Watch.Expect(sending.Within, true);
  http::write(socket, response, error);
  sending.Watch.Working();
  return !error;
}

// The answer to a file whose bytes cannot be read before any of them is out; the connection ends
// after it.
void SendReadFailure(tcp::socket& socket, unsigned version, const Sending& sending) {
  ServedRequest request;
  request.version(version);
  request.keep_alive(false);
  ServedReply failed = TextReply(request, http::status::internal_server_error,
                                 "The file cannot be read: it may have changed or be damaged.");
  (void)SendWhole(socket, failed.Response, sending);
}

// Writes the header and the file's bytes; false when the connection must end, which is the only
// way left to tell the client that the bytes stopped short once the header is out. The bytes go
// from the tree's pieces to the socket without a copy of their own, and the header goes with the
// first of them: a small file leaves in one segment, and a file whose first piece does not open
// still gets an answer that says so.
bool StreamFile(tcp::socket& socket, ServedReply& reply, MountLog& log, const Sending& sending) {
  std::string header = HeaderText(reply.Response.base());
  std::vector<PlainSlice> slices;
  std::vector<boost::asio::const_buffer> buffers;
  int64_t offset = reply.First;
  int64_t remaining = reply.Count;
  do {
    slices.clear();
    buffers.clear();
    if (!header.empty())
      buffers.emplace_back(header.data(), header.size());
    if (remaining > 0) {
      const int64_t read =
          reply.Tree->ReadSlices(reply.File, offset, std::min(remaining, kStreamedBytes), slices);
      if (read <= 0) {
        const bool answered = !header.empty();
        log.Note(reply.File->SourcePath + ": the read stopped at plain offset " +
                 std::to_string(offset) +
                 (answered ? "; answered 500" : "; the connection was closed"));
        if (answered)
          SendReadFailure(socket, reply.Response.version(), sending);
        return false;
      }
      // A file written in place while it is sent: bytes of its new state must not follow bytes
      // of the old one under one header. The answer ends short, which the client sees by its
      // length; a file replaced by renaming another onto it keeps its old bytes for this answer.
      if (!(StateOf(StatusOfHandle(reply.File->Handle)) == reply.Begun)) {
        const bool answered = !header.empty();
        log.Note(reply.File->SourcePath + ": changed while it was sent, at plain offset " +
                 std::to_string(offset) +
                 (answered ? "; answered 500" : "; the connection was closed"));
        if (answered)
          SendReadFailure(socket, reply.Response.version(), sending);
        return false;
      }
      offset += read;
      remaining -= read;
    }
    for (const PlainSlice& slice : slices)
      buffers.emplace_back(slice.Piece->data() + slice.Offset, slice.Count);
    if (!WriteAll(socket, buffers, sending))
      return false;
    header.clear();
  } while (remaining > 0);
  return true;
}

// Writes the header, then the body as the reply's producer makes it, each piece as one chunk when
// the header says the body is chunked and as it is otherwise (it ends with the connection). False
// when the connection must end: a body that fails to be made is cut short, with no last chunk, so
// that the client sees it incomplete and never takes it for the whole answer.
bool StreamProduced(tcp::socket& socket, ServedReply& reply, MountLog& log, const Sending& sending,
                    const std::string& target) {
  const bool chunked = reply.Response.chunked();
  std::string header = HeaderText(reply.Response.base());
  std::string piece;
  bool more = true;
  while (more) {
    piece.clear();
    try {
      more = reply.Produce(piece);
    } catch (const std::exception& failure) {
      log.Note(target + ": " + failure.what() + "; the answer was cut short");
      return false;
    }
    std::string frame;
    if (chunked && !piece.empty()) {
      char size[24];
      (void)std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      frame = size;
    }
    std::vector<boost::asio::const_buffer> buffers;
    if (!header.empty())
      buffers.emplace_back(header.data(), header.size());
    buffers.emplace_back(frame.data(), frame.size());
    buffers.emplace_back(piece.data(), piece.size());
    static constexpr std::string_view kChunkEnd = "\r\n";
    static constexpr std::string_view kLastChunk = "\r\n0\r\n\r\n";
    static constexpr std::string_view kOnlyLastChunk = "0\r\n\r\n";
    if (chunked) {
      const std::string_view end = more ? (piece.empty() ? std::string_view() : kChunkEnd)
                                   : piece.empty() ? kOnlyLastChunk
                                                   : kLastChunk;
      buffers.emplace_back(end.data(), end.size());
    }
    if (!WriteAll(socket, buffers, sending))
      return false;
    header.clear();
  }
  return true;
}

// Sends the reply; false when the connection must end.
bool Send(tcp::socket& socket, ServedReply& reply, MountLog& log, const Sending& sending,
          const std::string& target = {}) {
  const bool keepAlive = reply.Response.keep_alive();
  bool sent = false;
  if (reply.Produce) {
    sent = StreamProduced(socket, reply, log, sending, target);
  } else if (reply.Response.chunked()) {
    // The header of a produced body, answering a HEAD: no chunk follows it, not even the last.
    const std::string header = HeaderText(reply.Response.base());
    boost::beast::error_code error;
    sending.Watch.Expect(sending.Within, true);
    boost::asio::write(socket, boost::asio::buffer(header), error);
    sending.Watch.Working();
    sent = !error;
  } else if (reply.File) {
    sent = StreamFile(socket, reply, log, sending);
    MountedTree::Close(reply.File);
  } else {
    sent = SendWhole(socket, reply.Response, sending);
  }
  return sent && keepAlive;
}

// Reads what the client still sends after a refused request, up to a bound, once the answer is
// out: closing with unread bytes resets the connection, and the reset can destroy the answer
// before the client has read it.
void DrainUnread(tcp::socket& socket) {
  constexpr std::size_t kDrainedBytes = 1024 * 1024;
  boost::beast::error_code error;
  socket.shutdown(tcp::socket::shutdown_send, error);
  std::vector<char> sink(64 * 1024);
  std::size_t drained = 0;
  while (!error && drained < kDrainedBytes)
    drained += socket.read_some(boost::asio::buffer(sink), error);
}

}  // namespace

void ServeConnection(tcp::socket& socket, RequestRouter& router, MountLog& log,
                     ConnectionWatch& watch, const ConnectionTimeouts& timeouts) {
  const Sending sending{watch, timeouts.Send};
  boost::beast::flat_buffer buffer;
  for (;;) {
    // The whole next request, header and body, must arrive in time: a connection left idle, or
    // fed a byte at a time, is shut when its time is up.
    watch.Expect(timeouts.Receive);
    http::request_parser<http::string_body> parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(kRequestBodyLimit);
    boost::beast::error_code error;
    http::read_header(socket, buffer, parser, error);
    if (!error && !parser.is_done() && parser.get()[http::field::expect] == "100-continue") {
      // The client waits to hear whether to send the body: a request that will be refused is
      // told so now, and the connection ends, since its body was never sent.
      if (std::optional<ServedReply> refused = router.Refusal(parser.get())) {
        refused->Response.keep_alive(false);
        (void)Send(socket, *refused, log, sending);
        watch.Expect(timeouts.Receive);
        DrainUnread(socket);
        break;
      }
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      boost::asio::write(socket, boost::asio::buffer(kContinue.data(), kContinue.size()), error);
    }
    if (!error && !parser.is_done())
      http::read(socket, buffer, parser, error);
    if (error) {
      // A client that closes between requests, or a stop, ends the connection quietly; a request
      // that cannot be read gets a reason before it ends.
      if (error == http::error::end_of_stream || error == boost::asio::error::eof ||
          error == boost::asio::error::connection_reset ||
          error == boost::asio::error::operation_aborted ||
          error == boost::asio::error::bad_descriptor || error == boost::asio::error::shut_down ||
          error == boost::asio::error::not_connected) {
        break;
      }
      ServedRequest empty;
      empty.version(11);
      empty.keep_alive(false);
      ServedReply reply =
          error == http::error::body_limit
              ? TextReply(empty, http::status::payload_too_large, "The request body is too large.")
          : error == http::error::header_limit
              ? TextReply(empty, http::status::request_header_fields_too_large,
                          "The request's header is too large.")
              : TextReply(empty, http::status::bad_request, "The request cannot be read.");
      reply.Response.keep_alive(false);
      (void)Send(socket, reply, log, sending);
      watch.Expect(timeouts.Receive);
      DrainUnread(socket);
      break;
    }
    watch.Working();
    if (!router.Refusal(parser.get()))
      watch.Trust();
    ServedReply reply;
    try {
      reply = router.Answer(parser.get());
    } catch (const std::exception& failure) {
      log.Note(std::string(parser.get().target()) + ": " + failure.what());
      reply = TextReply(parser.get(), http::status::internal_server_error, "The server failed.");
    }
    if (!Send(socket, reply, log, sending, std::string(parser.get().target())))
      break;
  }
  boost::beast::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace ostrel
