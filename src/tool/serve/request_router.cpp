#include "tool/serve/request_router.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "tool/mount/mount_paths.h"
#include "tool/serve/browser_page.h"
#include "tool/serve/byte_range.h"
#include "tool/serve/content_disposition.h"
#include "tool/serve/content_type.h"
#include "tool/serve/dav_multistatus.h"
#include "tool/serve/http_date.h"
#include "tool/serve/propfind_request.h"
#include "tool/serve/request_target.h"

namespace ostrel {
namespace {

namespace http = boost::beast::http;

constexpr std::string_view kAllowed = "OPTIONS, GET, HEAD, PROPFIND";
// The pages run no script and load nothing but their own style, and no other site may frame them.
constexpr std::string_view kPageSecurityPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; frame-ancestors 'none'";

// Headers every answer carries. The token is in every URL: no page may pass it on as a referrer,
// and nothing decrypted may stay in a browser's cache after the server is gone.
void AddCommonHeaders(ServedResponse& response) {
  response.set(http::field::cache_control, "no-store");
  response.set("Referrer-Policy", "no-referrer");
  response.set("X-Content-Type-Options", "nosniff");
}

ServedReply EmptyReply(const ServedRequest& request, http::status status) {
  ServedReply reply;
  reply.Response = ServedResponse(status, request.version());
  reply.Response.keep_alive(request.keep_alive());
  AddCommonHeaders(reply.Response);
  return reply;
}

ServedReply BodyReply(const ServedRequest& request, http::status status, std::string body,
                      std::string_view contentType) {
  ServedReply reply = EmptyReply(request, status);
  reply.Response.set(http::field::content_type, contentType);
  reply.Response.content_length(body.size());
  if (request.method() != http::verb::head)
    reply.Response.body() = std::move(body);
  return reply;
}

// A reply whose body is made as it is sent, by produce: a directory of any size is answered
// without the whole answer in memory. Its length is not known before: HTTP/1.1 sends it chunked,
// and HTTP/1.0, which has no chunks, ends the connection after it. A HEAD gets the same header.
ServedReply StreamedReply(const ServedRequest& request, http::status status,
                          std::string_view contentType, BodyProducer produce) {
  ServedReply reply = EmptyReply(request, status);
  reply.Response.set(http::field::content_type, contentType);
  if (request.version() >= 11)
    reply.Response.chunked(true);
  else
    reply.Response.keep_alive(false);
  if (request.method() != http::verb::head)
    reply.Produce = std::move(produce);
  return reply;
}

// The answer to an error of the tree: what it says of the path, never how the source looks.
ServedReply TreeErrorReply(const ServedRequest& request, int error) {
  switch (-error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return TextReply(request, http::status::not_found, "No such file or directory.");
    case EACCES:
    case EPERM:
      return TextReply(request, http::status::forbidden, "Permission denied.");
    default:
      return TextReply(request, http::status::internal_server_error,
                       "The file cannot be read: it may be damaged, or the pass phrase does not "
                       "open it.");
  }
}

// From the state of the file the bytes come from, not from what is shown of it: a file put in
// another's place with the same length and time is another file.
std::string EntityTag(const SourceState& state) {
  char text[120];
  (void)std::snprintf(
      text, sizeof text, "\"%llx-%llx-%llx-%llx-%llx\"",
      static_cast<unsigned long long>(state.Device), static_cast<unsigned long long>(state.Inode),
      static_cast<unsigned long long>(state.Size), static_cast<unsigned long long>(state.Seconds),
      static_cast<unsigned long long>(state.Nanoseconds));
  return text;
}

// Whether a Range may be served: without If-Range, or when its validator names the file as it is
// now (RFC 9110, section 13.1.5); a client resuming a download of a file that has changed since
// gets the whole new file instead of a part of it joined to a part of the old one.
bool RangeStillApplies(const ServedRequest& request, const std::string& entityTag,
                       const std::string& lastModified) {
  const auto field = request.find(http::field::if_range);
  if (field == request.end())
    return true;
  std::string_view validator = field->value();
  while (!validator.empty() && (validator.front() == ' ' || validator.front() == '\t'))
    validator.remove_prefix(1);
  while (!validator.empty() && (validator.back() == ' ' || validator.back() == '\t'))
    validator.remove_suffix(1);
  if (validator.starts_with('"'))
    return validator == entityTag;
  if (validator.starts_with("W/"))
    return false;  // a weak tag never validates a range
  return validator == lastModified;
}

// A file whose final block the keys do not open: asking again will not help, so the answer is
// not one that clients retry (as they do a 500), and it says what the user can do.
ServedReply NotOpeningReply(const ServedRequest& request) {
  return TextReply(request, http::status::forbidden,
                   "This file does not open with the pass phrase the server was given: it is "
                   "damaged, or under another pass phrase.");
}

std::string LastSegment(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

DavResource ResourceOf(const AccessToken& token, const std::string& path,
                       const ShownAttributes& attributes) {
  DavResource resource;
  resource.Href = EncodedUrlPath(token, path, attributes.Directory);
  resource.DisplayName = LastSegment(path);
  resource.Collection = attributes.Directory;
  resource.Length = attributes.Size;
  resource.Opens = attributes.Opens;
  resource.ModifiedSeconds = attributes.Seconds;
  resource.ETag = EntityTag(attributes.Source);
  if (!attributes.Directory)
    resource.ContentType = ContentTypeOf(resource.DisplayName);
  return resource;
}

std::string ChildPath(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

}  // namespace

ServedReply TextReply(const ServedRequest& request, http::status status, const std::string& text) {
  return BodyReply(request, status, text + "\n", "text/plain; charset=utf-8");
}

std::optional<ServedReply> RequestRouter::Refusal(const ServedRequest& request) const {
  // Two Host fields name two hosts, and one checked while the other is used would let a
  // rebinding page through: such a request is malformed (RFC 9112, section 3.2).
  if (request.count(http::field::host) > 1)
    return TextReply(request, http::status::bad_request, "The request names more than one host.");
  const auto host = request.find(http::field::host);
  if (host == request.end() || !hosts_.Accepts(host->value()))
    return TextReply(request, http::status::forbidden,
                     "This server answers only requests to " + hosts_.Authority() + ".");
  const RequestTarget target = ParseRequestTarget(request.target(), token_);
  if (target.Outcome == RequestTarget::Verdict::kNoToken) {
    ServedReply reply = TextReply(request, http::status::unauthorized,
                                  "Open the address that ostrel serve printed: it holds the "
                                  "access token.");
    reply.Response.set(http::field::www_authenticate, "Token realm=\"ostrel serve\"");
    return reply;
  }
  if (target.Outcome == RequestTarget::Verdict::kBadPath)
    return TextReply(request, http::status::bad_request,
                     R"(The path has a "." or ".." segment, a NUL byte or a broken escape.)");
  return std::nullopt;
}

ServedReply RequestRouter::Answer(const ServedRequest& request) {
  if (std::optional<ServedReply> refused = Refusal(request))
    return std::move(*refused);
  const RequestTarget target = ParseRequestTarget(request.target(), token_);

  switch (request.method()) {
    case http::verb::options: {
      ServedReply reply = EmptyReply(request, http::status::ok);
      // Class 1 only: nothing can be locked, and saying class 2 would invite LOCK before writes
      // that are refused anyway. MS-Author-Via tells Windows' client to treat this as WebDAV.
      reply.Response.set("DAV", "1");
      reply.Response.set("MS-Author-Via", "DAV");
      reply.Response.set(http::field::allow, kAllowed);
      reply.Response.content_length(0);
      return reply;
    }
    case http::verb::propfind:
      return AnswerPropfind(request, target.TreePath);
    case http::verb::get:
    case http::verb::head:
      return AnswerGet(request, target);
    case http::verb::put:
    case http::verb::post:
    case http::verb::delete_:
    case http::verb::mkcol:
    case http::verb::copy:
    case http::verb::move:
    case http::verb::proppatch:
    case http::verb::patch:
      return TextReply(request, http::status::forbidden,
                       "This server is read-only: nothing in the backup can be changed.");
    default: {
      ServedReply reply = TextReply(request, http::status::method_not_allowed,
                                    "This server is read-only and takes no locks.");
      reply.Response.set(http::field::allow, kAllowed);
      return reply;
    }
  }
}

ServedReply RequestRouter::AnswerPropfind(const ServedRequest& request, const std::string& path) {
  const auto depthField = request.find("Depth");
  const std::string_view depth =
      depthField == request.end() ? std::string_view("infinity") : depthField->value();
  if (depth != "0" && depth != "1") {
    // RFC 4918, section 9.1: a server may refuse depth infinity, saying so with this element.
    return BodyReply(request, http::status::forbidden,
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:error xmlns:D=\"DAV:\">"
                     "<D:propfind-finite-depth/></D:error>\n",
                     "application/xml; charset=utf-8");
  }
  PropfindRequest asked;
  try {
    asked = ParsePropfindRequest(request.body());
  } catch (const EBadPropfind& error) {
    return TextReply(request, http::status::bad_request, error.what());
  }
  ShownAttributes attributes;
  if (const int error = tree_.Attributes(path, attributes); error != 0)
    return TreeErrorReply(request, error);
  ShownEntries entries;
  if (depth == "1" && attributes.Directory) {
    int error = 0;
    planning_.Run([&] { error = tree_.List(path, entries); });
    if (error != 0)
      return TreeErrorReply(request, error);
  }
  // Each resource is written from its entry as the answer goes out: only the directory's listing
  // is held, never the document, which for a large directory is many times its size.
  struct Propfind {
    explicit Propfind(PropfindRequest asked) : Document(std::move(asked)) {}
    MultistatusStream Document;
    ShownEntries Entries;
    std::string Path;
    std::size_t Next = 0;
  };
  auto state = std::make_shared<Propfind>(std::move(asked));
  state->Entries = std::move(entries);
  state->Path = path;
  state->Document.Add(ResourceOf(token_, path, attributes));
  const AccessToken& token = token_;
  return StreamedReply(
      request, http::status::multi_status, "application/xml; charset=utf-8",
      [state, &token](std::string& piece) {
        Propfind& at = *state;
        while (at.Next < at.Entries.size() && at.Document.Pending() < kBodyPiece) {
          const auto& [name, entryAttributes] = at.Entries[at.Next++];
          at.Document.Add(ResourceOf(token, ChildPath(at.Path, name), entryAttributes));
        }
        const bool last = at.Next == at.Entries.size();
        if (last)
          at.Document.Finish();
        piece += at.Document.Take();
        return !last;
      });
}

ServedReply RequestRouter::AnswerGet(const ServedRequest& request, const RequestTarget& target) {
  const std::string& path = target.TreePath;
  ShownAttributes attributes;
  if (const int error = tree_.Attributes(path, attributes); error != 0)
    return TreeErrorReply(request, error);
  if (attributes.Directory) {
    if (!target.TrailingSlash) {
      // The page's links are relative to the directory, which its URL must end in "/" to be.
      ServedReply reply = TextReply(request, http::status::moved_permanently, "A directory.");
      reply.Response.set(http::field::location, EncodedUrlPath(token_, path, true));
      return reply;
    }
    return AnswerDirectoryPage(request, path, target.Query);
  }
  // A path that ends in "/" names a directory; a file of that name is not one.
  if (target.TrailingSlash)
    return TextReply(request, http::status::not_found, "No such directory.");
  const FileQuery query = ParseFileQuery(target.Query);
  if (!query.Valid)
    return TextReply(request, http::status::bad_request, "The version's name cannot be read.");
  if (query.Versions) {
    ServedReply reply =
        BodyReply(request, http::status::ok, VersionsPage(token_, path, VersionsOf(path)),
                  "text/html; charset=utf-8");
    reply.Response.set("Content-Security-Policy", kPageSecurityPolicy);
    return reply;
  }
  if (!query.Version.empty() && query.Version != LastSegment(path)) {
    // Only a copy of this very file: the query names no other path of the tree.
    for (const ShownVersion& version : VersionsOf(path)) {
      if (version.Name == query.Version) {
        if (!version.Attributes.Opens)
          return NotOpeningReply(request);
        std::shared_ptr<OpenedShownFile> file;
        if (const int error = tree_.OpenVersion(path, version.Name, file); error != 0)
          return TreeErrorReply(request, error);
        return AnswerFile(request, std::move(file), version.Name, version.Attributes,
                          query.Download);
      }
    }
    return TextReply(request, http::status::not_found, "The file has no such version.");
  }
  if (!attributes.Opens)
    return NotOpeningReply(request);
  std::shared_ptr<OpenedShownFile> file;
  if (const int error = tree_.Open(path, file); error != 0) {
    // Changed since its attributes were read, into a file that does not open.
    ShownAttributes now;
    if (error == -EIO && tree_.Attributes(path, now) == 0 && !now.Opens)
      return NotOpeningReply(request);
    return TreeErrorReply(request, error);
  }
  return AnswerFile(request, std::move(file), LastSegment(path), attributes, query.Download);
}

std::vector<ShownVersion> RequestRouter::VersionsOf(const std::string& path) {
  std::vector<ShownVersion> versions;
  int error = 0;
  planning_.Run([&] { error = tree_.Versions(path, versions); });
  if (error != 0)
    return {};
  std::stable_sort(versions.begin(), versions.end(),
                   [](const ShownVersion& a, const ShownVersion& b) {
                     if (a.StampSeconds.has_value() != b.StampSeconds.has_value())
                       return !a.StampSeconds;
                     return a.StampSeconds > b.StampSeconds;
                   });
  return versions;
}

ServedReply RequestRouter::AnswerFile(const ServedRequest& request,
                                      std::shared_ptr<OpenedShownFile> file,
                                      const std::string& name, const ShownAttributes& attributes,
                                      bool download) {
  // The length as opened, which a change since the attributes were read may have moved.
  const int64_t length =
      file->Kind == ShownKind::EncryptedFile ? file->PlainLength : file->State.Size;
  const SourceState state = StateOf(file->State);
  const std::string entityTag = EntityTag(state);
  const std::string lastModified = HttpDate(attributes.Seconds);
  const auto rangeField = request.find(http::field::range);
  const ByteRange range = ParseByteRange(
      rangeField == request.end() || !RangeStillApplies(request, entityTag, lastModified)
          ? std::string_view()
          : rangeField->value(),
      length);
  if (range.Outcome == ByteRange::Kind::kUnsatisfiable) {
    ServedReply reply =
        TextReply(request, http::status::range_not_satisfiable, "The range lies past the end.");
    reply.Response.set(http::field::content_range, "bytes */" + std::to_string(length));
    MountedTree::Close(file);
    return reply;
  }
  const bool part = range.Outcome == ByteRange::Kind::kPart;
  ServedReply reply = EmptyReply(request, part ? http::status::partial_content : http::status::ok);
  reply.Response.set(http::field::content_type, ContentTypeOf(name));
  reply.Response.set(http::field::accept_ranges, "bytes");
  reply.Response.set(http::field::last_modified, lastModified);
  reply.Response.set(http::field::etag, entityTag);
  reply.Begun = state;
  if (download)
    reply.Response.set(http::field::content_disposition, AttachmentDisposition(name));
  reply.First = part ? range.First : 0;
  reply.Count = part ? range.Last - range.First + 1 : length;
  if (part) {
    reply.Response.set(http::field::content_range, "bytes " + std::to_string(range.First) + "-" +
                                                       std::to_string(range.Last) + "/" +
                                                       std::to_string(length));
  }
  reply.Response.content_length(static_cast<uint64_t>(reply.Count));
  if (request.method() == http::verb::head)
    MountedTree::Close(file);
  else
    reply.File = std::move(file);
  reply.Tree = &tree_;
  return reply;
}

ServedReply RequestRouter::AnswerDirectoryPage(const ServedRequest& request,
                                               const std::string& path, std::string_view query) {
  std::size_t number = 1;
  if (query.starts_with("page=")) {
    const std::string_view digits = query.substr(5);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        number == 0)
      return TextReply(request, http::status::bad_request, "The page's number cannot be read.");
  }
  // Only the rows this page shows are kept while it is sent.
  struct Page {
    std::vector<PageEntry> Rows;
    std::string Path;
    PagePlace Place;
    std::size_t Next = 0;
    bool TopSent = false;
  };
  auto state = std::make_shared<Page>();
  PagePlace place;
  int error = 0;
  planning_.Run([&] {
    ShownEntries entries;
    if (error = tree_.List(path, entries); error != 0)
      return;
    // Directories first, then files, each by name: the order of a file manager. Sorted as indexes,
    // so that no second copy of a large directory's entries is made.
    std::vector<uint32_t> order(entries.size());
    for (uint32_t index = 0; index < order.size(); ++index)
      order[index] = index;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      const auto& [nameA, attributesA] = entries[a];
      const auto& [nameB, attributesB] = entries[b];
      return attributesA.Directory != attributesB.Directory ? attributesA.Directory : nameA < nameB;
    });
    place.Entries = entries.size();
    place.Pages = std::max<std::size_t>(1, (entries.size() + kRowsPerPage - 1) / kRowsPerPage);
    if (number > place.Pages)
      return;
    place.Number = number;
    place.First = (number - 1) * kRowsPerPage;
    const std::size_t last = std::min(place.First + kRowsPerPage, entries.size());
    // How many copies each file has, when there are versions to offer.
    std::map<std::string, std::size_t> copies;
    if (tree_.CopyCounts(path, copies) != 0)
      copies.clear();
    state->Rows.reserve(last - place.First);
    for (std::size_t index = place.First; index < last; ++index) {
      const auto& [name, attributes] = entries[order[index]];
      const auto found = copies.find(name);
      const std::size_t count = attributes.Directory || found == copies.end() ? 1 : found->second;
      state->Rows.push_back({name, attributes.Directory, attributes.Size, attributes.Seconds, count,
                             attributes.Opens});
    }
  });
  if (error != 0)
    return TreeErrorReply(request, error);
  if (number > place.Pages)
    return TextReply(request, http::status::not_found, "The directory has no such page.");
  state->Path = path;
  state->Place = place;
  const AccessToken& token = token_;
  ServedReply reply = StreamedReply(
      request, http::status::ok, "text/html; charset=utf-8", [state, &token](std::string& piece) {
        Page& at = *state;
        const bool empty = at.Place.Entries == 0;
        if (!at.TopSent) {
          piece += DirectoryPageTop(token, at.Path, empty);
          at.TopSent = true;
        }
        while (at.Next < at.Rows.size() && piece.size() < kBodyPiece)
          AppendDirectoryPageRow(piece, token, at.Path, at.Rows[at.Next++]);
        if (at.Next < at.Rows.size())
          return true;
        piece += DirectoryPageBottom(token, at.Path, empty, at.Place);
        return false;
      });
  reply.Response.set("Content-Security-Policy", kPageSecurityPolicy);
  return reply;
}

}  // namespace ostrel
