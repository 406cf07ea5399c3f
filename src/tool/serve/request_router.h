// What the server answers to one request: the checks every request passes first (the Host, the
// token, a path that stays inside the tree), then WebDAV's read-only methods and the page. The
// answer's bytes of a file are not read here: the reply names the file and the range, and the
// session streams them, so that memory stays flat whatever size is served.
#pragma once

#include <boost/beast/http.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tool/mount/mounted_tree.h"
#include "tool/serve/access_token.h"
#include "tool/serve/host_check.h"
#include "tool/serve/planning_thread.h"
#include "tool/serve/request_target.h"

namespace ostrel {

using ServedRequest = boost::beast::http::request<boost::beast::http::string_body>;
using ServedResponse = boost::beast::http::response<boost::beast::http::string_body>;

// Makes a body as it is sent: appends its next piece, of about kBodyPiece bytes, to the string,
// and returns whether more follow. May raise, which ends the answer short.
using BodyProducer = std::function<bool(std::string& piece)>;

// The size of the pieces a produced body is made in: enough that each write to the socket is worth
// a call, small enough that an answer of any size holds little.
constexpr std::size_t kBodyPiece = 64 * 1024;

struct ServedReply {
  // Status and headers, with the body unless File or Produce is set. Content-Length is set unless
  // the body is produced: then it is sent chunked (HTTP/1.1) or ends with the connection
  // (HTTP/1.0), as the header says.
  ServedResponse Response;
  BodyProducer Produce;
  // When the body is a file's bytes: Count bytes from First, read through the tree that opened it.
  std::shared_ptr<OpenedShownFile> File;
  MountedTree* Tree = nullptr;
  int64_t First = 0;
  int64_t Count = 0;
  // The state of File's source that the header describes: the answer ends where it changes.
  SourceState Begun;
};

// The largest request body read: a PROPFIND names a few properties, and nothing else here has a
// body to read.
constexpr std::size_t kRequestBodyLimit = 64 * 1024;

class RequestRouter {
 public:
  // tree: what is served, as the user chose; every copy of a file comes from it too.
  RequestRouter(MountedTree& tree, const AccessToken& token, const HostCheck& hosts)
      : tree_(tree), token_(token), hosts_(hosts) {}

  ServedReply Answer(const ServedRequest& request);
  // The refusal that the checks every request passes first give from its header alone (the Host,
  // the token, a path that stays inside the tree), or nothing when it passes them: so that a
  // request is refused before its body is asked for.
  std::optional<ServedReply> Refusal(const ServedRequest& request) const;

 private:
  ServedReply AnswerPropfind(const ServedRequest& request, const std::string& path);
  ServedReply AnswerGet(const ServedRequest& request, const RequestTarget& target);
  // The bytes of the opened file, shown as name.
  ServedReply AnswerFile(const ServedRequest& request, std::shared_ptr<OpenedShownFile> file,
                         const std::string& name, const ShownAttributes& attributes, bool download);
  ServedReply AnswerDirectoryPage(const ServedRequest& request, const std::string& path,
                                  std::string_view query);
  // The copies of the file at path, the current one first, then the versions newest first;
  // nothing when its directory cannot be read.
  std::vector<ShownVersion> VersionsOf(const std::string& path);

  MountedTree& tree_;
  const AccessToken& token_;
  const HostCheck& hosts_;
  // Where whole directories are planned for answers; answers that only send what was planned
  // send it from their own threads.
  PlanningThread planning_;
};

// A short text answer, for errors and refusals.
ServedReply TextReply(const ServedRequest& request, boost::beast::http::status status,
                      const std::string& text);

}  // namespace ostrel
