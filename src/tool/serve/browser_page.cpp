/*
 * Builds the HTML a browser is served: the listing of a directory and the page of a file's
 * versions. PageStart writes the shared head, the inline style and the breadcrumb header, and
 * leaves main open. A directory page then comes from three calls: DirectoryPageTop, then
 * AppendDirectoryPageRow once per row, then DirectoryPageBottom, which closes what the top opened
 * and adds page links. DirectoryPage makes all three at once. Every link starts from
 * EncodedUrlPath with the access token, and names and paths shown as text pass through Escaped.
 */
#include "tool/serve/browser_page.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "tool/serve/request_target.h"
#include "tool/serve/utc_calendar.h"
#include "tool/serve/xml_writer.h"

namespace ostrel {
namespace {

// On screens narrower than 40rem the table header is hidden and each row becomes a two-column
// grid, with the name and the action cell spanning the whole width.
constexpr std::string_view kStyle = R"(
:root { color-scheme: light dark; --line: #8884; --muted: #888; }
body { font: 15px/1.4 system-ui, sans-serif; margin: 0 auto; max-width: 60rem; padding: 0.5rem; }
header { padding: 0.5rem 0; border-bottom: 1px solid var(--line); overflow-wrap: anywhere; }
header h1 { font-size: 1.1rem; margin: 0; }
nav a { text-decoration: none; }
table { width: 100%; border-collapse: collapse; }
td, th { padding: 0.45rem 0.3rem; border-bottom: 1px solid var(--line); text-align: left; }
th { font-weight: 600; color: var(--muted); font-size: 0.85rem; }
td.name { overflow-wrap: anywhere; width: 100%; }
td.size, td.time { white-space: nowrap; font-variant-numeric: tabular-nums; }
td.size { text-align: right; }
a.get { white-space: nowrap; }
.dir::after { content: "/"; }
.empty { color: var(--muted); padding: 1rem 0; }
@media (max-width: 40rem) {
  table, tbody { display: block; }
  thead { display: none; }
  tr { display: grid; grid-template-columns: 1fr auto; border-bottom: 1px solid var(--line); }
  td { border: none; padding: 0.2rem 0.3rem; }
  td.name { grid-column: 1 / -1; font-size: 1.05rem; }
  td.size { text-align: left; color: var(--muted); }
  td.time { color: var(--muted); }
  td.action { grid-column: 1 / -1; }
}
)";

// Wraps AppendEscapedXmlText so that escaped text can be joined with + into the page.
std::string Escaped(std::string_view text) {
  std::string escaped;
  AppendEscapedXmlText(escaped, text);
  return escaped;
}

std::string ReadableSize(int64_t size) {
  static constexpr std::array<const char*, 5> kUnits{"B", "KiB", "MiB", "GiB", "TiB"};
  auto value = static_cast<double>(size);
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < kUnits.size()) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  // Plain bytes are printed from the integer, not the double, so 500 shows as "500 B" with no
  // decimal.
  if (unit == 0)
    (void)std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(size));
  else
    (void)std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

// UTC, as "2026-12-11 09:41": the same on every machine the page is opened from.
std::string ReadableTime(int64_t seconds) {
  const UtcCalendarTime time = UtcCalendarTimeOf(seconds);
  char text[40];
  (void)std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d",
                      static_cast<long long>(time.Year), time.Month, time.Day, time.Hour,
                      time.Minute);
  return text;
}

// The links from the root to the directory, each part its own.
std::string Breadcrumbs(const AccessToken& token, std::string_view treePath) {
  // The first link always leads to the root. The loop then adds one link per non-empty segment,
  // each pointing at the path up to that segment.
  std::string html = "<a href=\"" + EncodedUrlPath(token, "/", true) + "\">backup</a>";
  std::string sofar;
  std::string_view rest = treePath;
  // Runs of slashes are skipped. For example, "//docs///old/" yields the links docs → "/docs" and
  // old → "/docs/old".
  while (!rest.empty()) {
    const std::size_t start = rest.find_first_not_of('/');
    // Only slashes remain, as after a trailing slash, so no segment is left to add.
    if (start == std::string_view::npos)
      break;
    rest.remove_prefix(start);
    const std::size_t end = rest.find('/');
    const std::string_view segment = rest.substr(0, end);
    // With no further slash the segment was the last one, and emptying rest ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    sofar += '/';
    sofar += segment;
    html +=
        " / <a href=\"" + EncodedUrlPath(token, sofar, true) + "\">" + Escaped(segment) + "</a>";
  }
  return html;
}

}  // namespace

// The page's head and its header, up to the start of its main part.
std::string PageStart(const AccessToken& token, std::string_view treePath) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>";
  html += Escaped(treePath);
  html += " \xE2\x80\x94 ostrel serve</title><style>";
  html += kStyle;
  html += "</style></head><body><header><h1><nav>";
  html += Breadcrumbs(token, treePath);
  // main and body stay open here; DirectoryPageBottom and VersionsPage close them.
  html += "</nav></h1></header><main>";
  return html;
}

std::string DirectoryPageTop(const AccessToken& token, std::string_view treePath, bool empty) {
  std::string html = PageStart(token, treePath);
  // An empty directory gets a note and no table. Callers must pass the same empty flag to
  // DirectoryPageBottom, or it would close a table that was never opened.
  if (empty) {
    html += "<p class=\"empty\">This directory is empty.</p>";
  } else {
    html +=
        "<table><thead><tr><th>Name</th><th>Size</th><th>Modified (UTC)</th><th></th></tr>"
        "</thead><tbody>";
  }
  return html;
}

void AppendDirectoryPageRow(std::string& html, const AccessToken& token, std::string_view treePath,
                            const PageEntry& entry) {
  // Joins with exactly one slash: "/" and "a" give "/a", and "/docs" and "a" give "/docs/a".
  std::string path(treePath);
  if (!path.ends_with('/'))
    path += '/';
  path += entry.Name;
  // This one href serves the name link and, for files, the ?download and ?versions links built
  // from it.
  const std::string href = EncodedUrlPath(token, path, entry.Directory);
  html += R"(<tr><td class="name"><a href=")" + href + "\"" +
          (entry.Directory ? " class=\"dir\"" : "") + ">" + Escaped(entry.Name) + "</a></td>";
  // A file that does not open has no size to show and nothing to download.
  html += "<td class=\"size\">" +
          (entry.Directory ? ""
           : entry.Opens   ? ReadableSize(entry.Size)
                           : std::string("does not open")) +
          "</td>";
  // The time is shown for every entry, including directories and files that do not open.
  html += "<td class=\"time\">" + ReadableTime(entry.ModifiedSeconds) + "</td>";
  html += "<td class=\"action\">";
  // A file that does not open gets a text note instead of links. A directory gets an empty action
  // cell.
  if (!entry.Directory && !entry.Opens) {
    html += "damaged, or under another pass phrase";
  } else if (!entry.Directory) {
    html += R"(<a class="get" href=")" + href + R"(?download" download>Download</a>)";
    // The versions link appears only when more than the current copy exists.
    if (entry.Copies > 1) {
      html += R"( <a class="get" href=")" + href + R"(?versions">)" + std::to_string(entry.Copies) +
              " versions</a>";
    }
  }
  html += "</td></tr>";
}

std::string DirectoryPageBottom(const AccessToken& token, std::string_view treePath, bool empty,
                                const PagePlace& place) {
  std::string html;
  if (!empty)
    html += "</tbody></table>";
  // Navigation is written only for a directory spread over several pages.
  if (place.Pages > 1) {
    const std::string here = EncodedUrlPath(token, treePath, true);
    // Appends a link to the same directory with ?page=N.
    const auto link = [&](std::size_t number, std::string_view text) {
      html += "<a href=\"";
      html += here;
      html += "?page=";
      html += std::to_string(number);
      html += "\">";
      html += text;
      html += "</a>";
    };
    // The 1-based index of the last row shown comes from the place, not from the rows appended.
    // For example, First 2000 with Entries 4500 gives "entries 2001–4000 of 4500, page 2 of 3".
    const std::size_t last = std::min(place.First + kRowsPerPage, place.Entries);
    html += "<p class=\"pages\">";
    // Previous appears only after page 1, and Next only before the last page.
    if (place.Number > 1) {
      link(place.Number - 1, "Previous");
      html += ' ';
    }
    html += "entries ";
    html += std::to_string(place.First + 1);
    html += "\xE2\x80\x93";
    html += std::to_string(last);
    html += " of ";
    html += std::to_string(place.Entries);
    html += ", page ";
    html += std::to_string(place.Number);
    html += " of ";
    html += std::to_string(place.Pages);
    if (place.Number < place.Pages) {
      html += ' ';
      link(place.Number + 1, "Next");
    }
    html += "</p>";
  }
  html += "</main></body></html>\n";
  return html;
}

std::string DirectoryPage(const AccessToken& token, std::string_view treePath,
                          const std::vector<PageEntry>& entries, const PagePlace& place) {
  // With the default PagePlace, Entries is 0, so the page counts as empty exactly when no rows are
  // given. Pages is 1, so no navigation is written.
  const bool empty = place.Entries == 0 && entries.empty();
  std::string html = DirectoryPageTop(token, treePath, empty);
  for (const PageEntry& entry : entries)
    AppendDirectoryPageRow(html, token, treePath, entry);
  html += DirectoryPageBottom(token, treePath, empty, place);
  return html;
}

std::string VersionsPage(const AccessToken& token, std::string_view filePath,
                         const std::vector<ShownVersion>& versions) {
  const std::string href = EncodedUrlPath(token, filePath, false);
  std::string html = PageStart(token, filePath);
  html +=
      "<table><thead><tr><th>Version</th><th>Size</th><th>Modified (UTC)</th><th></th></tr>"
      "</thead><tbody>";
  for (const ShownVersion& version : versions) {
    // Each version link is the file's href plus ?version= and the segment-encoded version name.
    const std::string link = href + "?version=" + EncodedSegment(version.Name);
    html += R"(<tr><td class="name"><a href=")" + link + "\">" + Escaped(version.Name) + "</a>" +
            (version.StampSeconds ? "" : " (current)") + "</td>";
    const bool opens = version.Attributes.Opens;
    html += "<td class=\"size\">" +
            (opens ? ReadableSize(version.Attributes.Size) : std::string("does not open")) +
            "</td>";
    html += "<td class=\"time\">" + ReadableTime(version.Attributes.Seconds) + "</td>";
    // The ampersand is written as &amp; inside the attribute, so the browser requests
    // ?version=NAME&download.
    html +=
        opens ? R"(<td class="action"><a class="get" href=")" + link +
                    "&amp;download\" download>Download</a></td></tr>"
              : std::string("<td class=\"action\">damaged, or under another pass phrase</td></tr>");
  }
  // No empty note is written here: with no versions, the table has only its header.
  html += "</tbody></table></main></body></html>\n";
  return html;
}

}  // namespace ostrel
