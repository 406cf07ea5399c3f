// The parts of ostrel serve that decide what a request means and what an answer says, each
// against a table of the cases that matter: paths that must stay inside the tree, ranges at and
// past the end, PROPFIND bodies as clients write them and as attackers do, and XML that must stay
// well-formed whatever bytes a file name holds.
#include <expat.h>
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tool/serve/byte_range.h"
#include "tool/serve/content_disposition.h"
#include "tool/serve/content_type.h"
#include "tool/serve/dav_multistatus.h"
#include "tool/serve/host_check.h"
#include "tool/serve/http_date.h"
#include "tool/serve/listen_address.h"
#include "tool/serve/planning_thread.h"
#include "tool/serve/propfind_request.h"
#include "tool/serve/request_target.h"
#include "tool/serve/xml_writer.h"

namespace ostrel {
namespace {

// The token each accepted target must carry as its first segment. Near-miss cases below are built
// from its text by cutting or replacing the last character, so they differ from it by exactly one
// character.
const AccessToken kToken("0123456789abcdef0123456789abcdef01234567");

TEST(RequestTargetTest, KeepsEveryRequestInsideTheTree) {
  using Verdict = RequestTarget::Verdict;
  struct Case {
    std::string Target;
    Verdict Expected;
    std::string Path;
  };
  // Every accepted target starts with this prefix, and the token segment must end there, at a "/"
  // or at the end. So t + "0/" is kNoToken, not a path.
  const std::string t = "/" + kToken.Text();
  // Accepted targets show how parsing normalizes: the query is dropped, repeated and trailing
  // slashes collapse, escapes are decoded, and the bare token maps to "/". Segments "." and "..",
  // even escaped in either case, are refused rather than resolved. So are a decoded NUL or "/",
  // and any escape without two hex digits. A full URL with a host is kBadPath, not kNoToken.
  const std::vector<Case> cases{
      {t, Verdict::kPath, "/"},
      {t + "/", Verdict::kPath, "/"},
      {t + "/a%20b/c.txt?download", Verdict::kPath, "/a b/c.txt"},
      {t + "//a///b/", Verdict::kPath, "/a/b"},
      {t + "/%C3%BC%2B", Verdict::kPath, "/\xC3\xBC+"},
      {t + "/a/../../etc/passwd", Verdict::kBadPath, ""},
      {t + "/..", Verdict::kBadPath, ""},
      {t + "/%2e%2e/x", Verdict::kBadPath, ""},
      {t + "/%2E%2e", Verdict::kBadPath, ""},
      {t + "/./a", Verdict::kBadPath, ""},
      {t + "/a%00b", Verdict::kBadPath, ""},
      {t + "/a%2fb", Verdict::kBadPath, ""},  // a "/" hidden in a name would change the path
      {t + "/a%2", Verdict::kBadPath, ""},
      {t + "/a%zz", Verdict::kBadPath, ""},
      {t + "/a%4G", Verdict::kBadPath, ""},  // one good digit of two
      {t + "/a%G4", Verdict::kBadPath, ""},
      {"/", Verdict::kNoToken, ""},
      {"/x/" + kToken.Text(), Verdict::kNoToken, ""},
      {t + "0/", Verdict::kNoToken, ""},
      {t.substr(0, t.size() - 1) + "/", Verdict::kNoToken, ""},
      {t.substr(0, t.size() - 1) + "8/", Verdict::kNoToken, ""},  // only the last one differs
      {"http://127.0.0.1" + t, Verdict::kBadPath, ""},
  };
  for (const Case& c : cases) {
    const RequestTarget parsed = ParseRequestTarget(c.Target, kToken);
    EXPECT_EQ(parsed.Outcome, c.Expected) << c.Target;
    // TreePath is checked only for kPath, since the cases fix no value for it under the other
    // verdicts.
    if (c.Expected == Verdict::kPath) {
      EXPECT_EQ(parsed.TreePath, c.Path) << c.Target;
    }
  }
}

TEST(RequestTargetTest, EncodedPathsComeBackAsTheyWent) {
  // Each name needs escaping somewhere: a space, a percent, "?" and "#" that would end a path,
  // multibyte, control and non-UTF-8 bytes. A leading ".." that is not a whole segment must pass,
  // and the unreserved characters need no escape at all.
  const std::vector<std::string> names{
      "a b", "100%", "x?y#z", "\xC3\xBC\xE2\x82\xAC", "semi;colon", "\x01\x7F\xFF", "..x", "~_-."};
  for (const std::string& name : names) {
    const std::string url = EncodedUrlPath(kToken, "/dir/" + name, false);
    // Parsing must return the exact name that was encoded, so encoding and decoding are inverse
    // for every byte.
    const RequestTarget parsed = ParseRequestTarget(url, kToken);
    ASSERT_EQ(parsed.Outcome, RequestTarget::Verdict::kPath) << url;
    EXPECT_EQ(parsed.TreePath, "/dir/" + name) << url;
    // Only unreserved characters, "/" and escapes travel: no client may read a name as syntax.
    EXPECT_EQ(url.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                    "0123456789-._~/%"),
              std::string::npos)
        << url;
  }
  // With the directory flag set, the URL ends in one "/". The root gives just the token and a
  // slash, not two slashes.
  EXPECT_EQ(EncodedUrlPath(kToken, "/", true), "/" + kToken.Text() + "/");
  EXPECT_EQ(EncodedUrlPath(kToken, "/a", true), "/" + kToken.Text() + "/a/");
}

TEST(ByteRangeTest, SingleRangesAtAndPastTheEnd) {
  using Kind = ByteRange::Kind;
  struct Case {
    std::string Header;
    int64_t Length;
    Kind Expected;
    int64_t First;
    int64_t Last;
  };
  // First and Last are inclusive positions. "bytes=-10" on 100 bytes is a suffix: First = 100 - 10
  // = 90, Last = 99. An end past the length is clipped to Length - 1. A start at or past the
  // length, an empty suffix, or any range on an empty file is unsatisfiable. Malformed headers,
  // several ranges or another unit give kWhole, so the whole file is served. Numbers too large to
  // hold are read as beyond any end, not as errors.
  const std::vector<Case> cases{
      {"", 100, Kind::kWhole, 0, 0},
      {"bytes=0-9", 100, Kind::kPart, 0, 9},
      {"bytes=90-", 100, Kind::kPart, 90, 99},
      {"bytes=90-1000", 100, Kind::kPart, 90, 99},
      {"bytes=99-99", 100, Kind::kPart, 99, 99},
      {"bytes=-10", 100, Kind::kPart, 90, 99},
      {"bytes=-1000", 100, Kind::kPart, 0, 99},
      {"bytes=100-", 100, Kind::kUnsatisfiable, 0, 0},
      {"bytes=100-200", 100, Kind::kUnsatisfiable, 0, 0},
      {"bytes=0-", 0, Kind::kUnsatisfiable, 0, 0},
      {"bytes=-0", 100, Kind::kUnsatisfiable, 0, 0},
      {"bytes=9-0", 100, Kind::kWhole, 0, 0},  // invalid: ignored
      {"bytes=0-1,5-6", 100, Kind::kWhole, 0, 0},
      {"bytes=x-1", 100, Kind::kWhole, 0, 0},
      {"bytes=0-6", 6, Kind::kPart, 0, 5},
      {"bytes=-5", 0, Kind::kUnsatisfiable, 0, 0},
      // Positions beyond any number: a start past every end, an end or a suffix that takes all.
      {"bytes=99999999999999999999-", 100, Kind::kUnsatisfiable, 0, 0},
      {"bytes=5-99999999999999999999", 100, Kind::kPart, 5, 99},
      {"bytes=-99999999999999999999", 100, Kind::kPart, 0, 99},
      {"items=0-1", 100, Kind::kWhole, 0, 0},
  };
  for (const Case& c : cases) {
    const ByteRange range = ParseByteRange(c.Header, c.Length);
    EXPECT_EQ(range.Outcome, c.Expected) << c.Header;
    // Positions are compared only for kPart, since no positions are fixed for the other outcomes.
    if (c.Expected == Kind::kPart) {
      EXPECT_EQ(range.First, c.First) << c.Header;
      EXPECT_EQ(range.Last, c.Last) << c.Header;
    }
  }
}

TEST(PropfindRequestTest, ReadsWhatClientsAskAndRefusesTheRest) {
  // An empty body counts as asking for every property.
  EXPECT_EQ(ParsePropfindRequest("").Asked, PropfindRequest::Kind::kAllProperties);
  EXPECT_EQ(ParsePropfindRequest("<?xml version=\"1.0\"?><propfind xmlns=\"DAV:\"><allprop/>"
                                 "</propfind>")
                .Asked,
            PropfindRequest::Kind::kAllProperties);
  // The namespace is matched by its URI, not its prefix, so "a" bound to DAV: is read like the
  // default namespace.
  EXPECT_EQ(ParsePropfindRequest("<a:propfind xmlns:a=\"DAV:\"><a:propname/></a:propfind>").Asked,
            PropfindRequest::Kind::kPropertyNames);
  // Listed properties keep their namespace URI and local name, in document order, and namespaces
  // other than DAV: are kept too.
  const PropfindRequest listed = ParsePropfindRequest(
      "<propfind xmlns=\"DAV:\"><prop><getcontentlength/><x:executable "
      "xmlns:x=\"http://apache.org/dav/props/\"/></prop></propfind>");
  ASSERT_EQ(listed.Asked, PropfindRequest::Kind::kListed);
  const std::vector<PropertyName> expected{{"DAV:", "getcontentlength"},
                                           {"http://apache.org/dav/props/", "executable"}};
  EXPECT_EQ(listed.Listed, expected);

  // Each of these throws EBadPropfind instead of falling back to all properties. The last one
  // declares entities that refer to each other, so it must be refused without being expanded.
  const std::vector<std::string> refused{
      "<propfind xmlns=\"DAV:\"><prop>",       // cut short
      "<propfind><allprop/></propfind>",       // not in DAV:
      "<propfind xmlns=\"DAV:\"></propfind>",  // asks nothing
      "<propfind xmlns=\"DAV:\"><allprop/><propname/></propfind>",
      "<lockinfo xmlns=\"DAV:\"/>",
      "garbage",
      "<!DOCTYPE p [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
      "<propfind xmlns=\"DAV:\"><prop>&b;</prop></propfind>",  // entity expansion
  };
  for (const std::string& body : refused)
    EXPECT_THROW((void)ParsePropfindRequest(body), EBadPropfind) << body;
}

// The character data of the one element of document, through a real parser; false when it is not
// well-formed.
bool ParsedText(const std::string& document, std::string& text) {
  // Text is gathered into the caller's string through the user data. Character data can come in
  // several callbacks, so the handler appends. The lambda captures nothing, so it converts to the
  // function pointer expat takes.
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &text);
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int length) {
    static_cast<std::string*>(data)->append(s, static_cast<std::size_t>(length));
  });
  // The whole document is passed as the final chunk, so a truncated document fails here instead of
  // leaving the parser waiting for more input.
  const bool wellFormed = XML_Parse(parser, document.data(), static_cast<int>(document.size()),
                                    XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return wellFormed;
}

TEST(XmlWriterTest, AnyNameGivesAWellFormedDocument) {
  struct Case {
    std::string Name;
    std::string Read;  // what a parser reads back
  };
  // The bytes the writer puts in place of each byte or character that XML cannot carry.
  const std::string replacement = "\xEF\xBF\xBD";
  // Markup characters and "]]>" must read back unchanged. A raw CR would be turned into LF by a
  // parser, so reading it back proves the writer sent a character reference. NUL and control
  // characters cannot appear in an XML document even as references, so each is replaced. A
  // malformed sequence gives one replacement per byte: three bytes give three, two give two.
  const std::vector<Case> cases{
      {"plain.txt", "plain.txt"},
      {"a<b>&\"c'", "a<b>&\"c'"},
      {"]]>", "]]>"},
      {"cr\rlf\n\ttab", "cr\rlf\n\ttab"},
      {"\xC3\xBC\xF0\x9F\x98\x80", "\xC3\xBC\xF0\x9F\x98\x80"},
      {std::string("nul\0x", 5), "nul" + replacement + "x"},
      {"\x01\x1F", replacement + replacement},
      {"\xFF\xC3", replacement + replacement},                    // not UTF-8, and cut short
      {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
      {"\xC0\xAF", replacement + replacement},                    // an overlong "/"
      {"\xEF\xBF\xBE", replacement},                              // U+FFFE is no XML character
  };
  for (const Case& c : cases) {
    std::string document;
    // The writer appends to document. The root binds prefix D to DAV:, so Close must repeat the
    // same qualified name.
    XmlWriter xml(document);
    xml.OpenRoot("D:x", "D", "DAV:");
    xml.Text(c.Name);
    xml.Close("D:x");
    std::string text;
    ASSERT_TRUE(ParsedText(document, text)) << document;
    EXPECT_EQ(text, c.Read) << document;
  }
}

// Pages and pictures that can hold script would run it in the origin of the token: whatever the
// case of their extension, they go out as text.
TEST(ContentTypeTest, NothingThatRunsScriptIsServedAsAPage) {
  // Extensions match in any case. html, htm and svg are forced to UTF-8 text, while xhtml, a name
  // with no dot and a name with an empty extension all fall to octet-stream.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"index.html", "text/plain; charset=utf-8"},  {"index.htm", "text/plain; charset=utf-8"},
      {"drawing.svg", "text/plain; charset=utf-8"}, {"INDEX.HTML", "text/plain; charset=utf-8"},
      {"Drawing.Svg", "text/plain; charset=utf-8"}, {"photo.JPG", "image/jpeg"},
      {"page.xhtml", "application/octet-stream"},   {"no extension", "application/octet-stream"},
      {"trailing.", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases)
    EXPECT_EQ(ContentTypeOf(name), type) << name;
}

TEST(MultistatusTest, PropertiesOfAnyNamespaceComeBackWellFormed) {
  DavResource resource;
  resource.Href = "/t/a.txt";
  resource.DisplayName = "a.txt";
  PropfindRequest asked;
  asked.Asked = PropfindRequest::Kind::kListed;
  // These namespace URIs hold a quote, "<", "&", ">" and an apostrophe, all of which must be
  // escaped inside the xmlns attribute values the answer declares.
  asked.Listed = {{"urn:\"x", "color"}, {"urn:<&>'", "shade"}, {"DAV:", "getcontentlength"}};
  const std::string document = MultistatusXml({resource}, asked);
  // The namespaces as a parser reads them back from the answer.
  std::vector<std::string> spaces;
  // With "|" as separator, expat reports each element as URI|local, after resolving and unescaping
  // the namespace. Cutting at the last "|" recovers the URI even if it holds a "|" itself.
  XML_Parser parser = XML_ParserCreateNS("UTF-8", '|');
  XML_SetUserData(parser, &spaces);
  XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char**) {
    const std::string element(name);
    if (element.ends_with("|color") || element.ends_with("|shade"))
      static_cast<std::vector<std::string>*>(data)->push_back(
          element.substr(0, element.rfind('|')));
  });
  const bool wellFormed = XML_Parse(parser, document.data(), static_cast<int>(document.size()),
                                    XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  ASSERT_TRUE(wellFormed) << document;
  // Only color and shade are collected, in the order they were asked, so getcontentlength does not
  // appear here.
  EXPECT_EQ(spaces, (std::vector<std::string>{"urn:\"x", "urn:<&>'"})) << document;
}

TEST(AnswerTextTest, DownloadNamesHostsAddressesAndDates) {
  EXPECT_EQ(AttachmentDisposition("report.pdf"),
            "attachment; filename=\"report.pdf\"; filename*=UTF-8''report.pdf");
  // The quoted filename replaces each byte outside plain printable ASCII, and each quote, with one
  // "_", so a two-byte character becomes "__". filename* percent-encodes every such byte, with a
  // space as %20 and a quote as %22.
  EXPECT_EQ(AttachmentDisposition("B\xC3\xBCro \"1\".txt"),
            "attachment; filename=\"B__ro _1_.txt\"; filename*=UTF-8''B%C3%BCro%20%221%22.txt");
  EXPECT_EQ(AttachmentDisposition("a\\b.txt"),
            "attachment; filename=\"a_b.txt\"; filename*=UTF-8''a%5Cb.txt");

  // A Host header passes only when it names the listening address, or localhost in any case for a
  // loopback address, with exactly the same port. A missing port, another port, another name or an
  // empty header is refused.
  const HostCheck loopback("127.0.0.1", 8080);
  EXPECT_TRUE(loopback.Accepts("127.0.0.1:8080"));
  EXPECT_TRUE(loopback.Accepts("LOCALHOST:8080"));
  EXPECT_FALSE(loopback.Accepts("127.0.0.1"));
  EXPECT_FALSE(loopback.Accepts("127.0.0.1:8081"));
  EXPECT_FALSE(loopback.Accepts("evil.example:8080"));
  EXPECT_FALSE(loopback.Accepts(""));
  const HostCheck v6("::1", 80);
  EXPECT_TRUE(v6.Accepts("[::1]:80"));
  const HostCheck lan("192.168.1.5", 80);
  EXPECT_FALSE(lan.Accepts("localhost:80"));  // localhost is not where such a server listens

  // Port 0 is accepted, and the brackets are stripped from an IPv6 literal.
  EXPECT_EQ(ParseListenAddress("127.0.0.1:0").Port, 0);
  EXPECT_EQ(ParseListenAddress("[::1]:8080").Address, "::1");
  // Refused: wildcard addresses, a host name instead of a literal, a missing or empty port, and
  // ports outside 0 to 65535.
  for (const char* refused : {"0.0.0.0:80", "[::]:80", "localhost:80", "127.0.0.1", "1.2.3.4:70000",
                              "1.2.3.4:-1", "1.2.3.4:"})
    EXPECT_THROW((void)ParseListenAddress(refused), std::invalid_argument) << refused;

  // Seconds since the Unix epoch are formatted in GMT. The negative case shows that times before
  // zero are handled, not wrapped.
  EXPECT_EQ(HttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(HttpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
  EXPECT_EQ(HttpDate(-1), "Wed, 31 Dec 1969 23:59:59 GMT");
}

// Every caller's work runs on the one planning thread, never on the caller's own, so that what
// planning frees stays with that thread; what the work raises reaches its caller.
TEST(PlanningThreadTest, RunsEveryCallersWorkOnItsOwnThread) {
  PlanningThread planning;
  std::mutex mutex;
  std::set<std::thread::id> workers;
  std::set<std::thread::id> callers;
  std::vector<std::thread> threads;
  // Four callers making ten calls each give forty runs to compare thread ids across.
  for (int caller = 0; caller < 4; ++caller) {
    threads.emplace_back([&] {
      for (int call = 0; call < 10; ++call) {
        std::thread::id worker;
        // worker is read right after this call, which only holds because Run returns after the
        // work has finished.
        planning.Run([&] { worker = std::this_thread::get_id(); });
        // The sets are shared by all callers, so every insert is made under the lock.
        const std::lock_guard lock(mutex);
        workers.insert(worker);
        callers.insert(std::this_thread::get_id());
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  // A single thread ran all forty pieces of work, and it was none of the callers.
  ASSERT_EQ(workers.size(), 1u);
  EXPECT_EQ(callers.count(*workers.begin()), 0u);
  // An exception thrown by the work leaves Run in the calling thread.
  EXPECT_THROW(planning.Run([] { throw std::runtime_error("the directory cannot be read"); }),
               std::runtime_error);
  // After work that threw, the planning thread still takes and runs new work.
  int after = 0;
  planning.Run([&] { after = 1; });
  EXPECT_EQ(after, 1);
}

}  // namespace
}  // namespace ostrel
