// The answer to a PROPFIND (RFC 4918, section 9.1): one response per resource, its properties in a
// 200 propstat and those asked for that this server does not have in a 404 one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tool/serve/propfind_request.h"
#include "tool/serve/xml_writer.h"

namespace ostrel {

struct DavResource {
  std::string Href;  // the URL path, escaped
  std::string DisplayName;
  bool Collection = false;
  int64_t Length = 0;
  bool Opens = true;  // a file that does not open has no length to give
  int64_t ModifiedSeconds = 0;
  std::string ETag;         // quoted, as the ETag header carries it
  std::string ContentType;  // of a file
};

// The document written as its resources come, so that a directory of any size is answered in
// pieces of bounded size: what has been written is taken out between resources.
class MultistatusStream {
 public:
  explicit MultistatusStream(PropfindRequest request);
  MultistatusStream(const MultistatusStream&) = delete;
  MultistatusStream& operator=(const MultistatusStream&) = delete;
  void Add(const DavResource& resource);
  // Closes the document; nothing may be added after.
  void Finish();
  // The bytes written since the last call.
  std::string Take();
  std::size_t Pending() const { return output_.size(); }

 private:
  PropfindRequest request_;
  std::string output_;
  XmlWriter xml_;
};

std::string MultistatusXml(const std::vector<DavResource>& resources,
                           const PropfindRequest& request);

}  // namespace ostrel
