/*
 * Writes the XML body of a WebDAV PROPFIND answer. Constructing MultistatusStream opens the
 * D:multistatus root with the D prefix bound to DAV:. Add writes one D:response per resource,
 * Finish closes the root, and Take returns what has been written and empties the buffer.
 * MultistatusXml runs that whole sequence for a vector of resources.
 */
#include "tool/serve/dav_multistatus.h"

#include <optional>
#include <string_view>
#include <utility>

#include "tool/serve/http_date.h"
#include "tool/serve/xml_writer.h"

namespace ostrel {
namespace {

// The DAV: properties this server knows, in the order allprop writes them.
constexpr std::string_view kProperties[] = {"displayname",     "resourcetype", "getcontentlength",
                                            "getlastmodified", "getetag",      "getcontenttype",
                                            "supportedlock",   "lockdiscovery"};

// Writes the property, or returns false when the resource does not have it.
bool WriteProperty(XmlWriter& xml, std::string_view name, const DavResource& resource,
                   bool valueToo) {
  const std::string element = "D:" + std::string(name);
  // Always reports the property as present. When values are not asked for, only the empty element
  // is written.
  const auto write = [&](std::string_view value) {
    xml.Element(element, valueToo ? value : std::string_view());
    return true;
  };
  if (name == "displayname")
    return write(resource.DisplayName);
  if (name == "resourcetype") {
    // A collection's resourcetype holds a D:collection child only when values are written; in
    // every other case the element is empty.
    if (valueToo && resource.Collection) {
      xml.Open(element);
      xml.Element("D:collection", "");
      xml.Close(element);
      return true;
    }
    return write("");
  }
  if (name == "getlastmodified")
    return write(HttpDate(resource.ModifiedSeconds));
  if (name == "getetag")
    return write(resource.ETag);
  // Nothing can be locked: both properties are present and empty, which tells clients so.
  if (name == "supportedlock" || name == "lockdiscovery")
    return write("");
  // Properties checked below this line are ones a collection lacks. In a listed request,
  // getcontentlength and getcontenttype for a collection land in the 404 propstat.
  if (resource.Collection)
    return false;
  // A file that does not open reports no length rather than a wrong one.
  if (name == "getcontentlength")
    return resource.Opens && write(std::to_string(resource.Length));
  if (name == "getcontenttype")
    return write(resource.ContentType);
  return false;
}

void WriteResponse(XmlWriter& xml, const DavResource& resource, const PropfindRequest& request) {
  xml.Open("D:response");
  xml.Element("D:href", resource.Href);
  std::vector<PropertyName> missing;
  xml.Open("D:propstat");
  xml.Open("D:prop");
  // Properties outside the DAV: namespace, or unknown to WriteProperty, are collected and answered
  // as not found.
  if (request.Asked == PropfindRequest::Kind::kListed) {
    for (const PropertyName& property : request.Listed) {
      if (property.Space != "DAV:" || !WriteProperty(xml, property.Name, resource, true))
        missing.push_back(property);
    }
  } else {
    // For allprop, values are written; for the other request kinds, only names are written.
    // Properties a resource lacks are simply left out.
    const bool valueToo = request.Asked == PropfindRequest::Kind::kAllProperties;
    for (const std::string_view name : kProperties)
      (void)WriteProperty(xml, name, resource, valueToo);
  }
  xml.Close("D:prop");
  // The 200 propstat is always written, even with an empty prop when every listed property was
  // missing.
  xml.Element("D:status", "HTTP/1.1 200 OK");
  xml.Close("D:propstat");
  if (!missing.empty()) {
    xml.Open("D:propstat");
    xml.Open("D:prop");
    for (const PropertyName& property : missing) {
      // Foreign-namespace names need their own namespace declaration, so ForeignEmpty writes them.
      if (property.Space == "DAV:")
        xml.Element("D:" + property.Name, "");
      else
        xml.ForeignEmpty(property.Space, property.Name);
    }
    xml.Close("D:prop");
    xml.Element("D:status", "HTTP/1.1 404 Not Found");
    xml.Close("D:propstat");
  }
  xml.Close("D:response");
}

}  // namespace

MultistatusStream::MultistatusStream(PropfindRequest request)
    : request_(std::move(request)), xml_(output_) {
  xml_.OpenRoot("D:multistatus", "D", "DAV:");
}

void MultistatusStream::Add(const DavResource& resource) {
  WriteResponse(xml_, resource, request_);
}

void MultistatusStream::Finish() {
  xml_.Close("D:multistatus");
}

// Swapping leaves output_ empty, so each Take returns only the text added since the last one.
std::string MultistatusStream::Take() {
  std::string taken;
  taken.swap(output_);
  return taken;
}

std::string MultistatusXml(const std::vector<DavResource>& resources,
                           const PropfindRequest& request) {
  MultistatusStream stream(request);
  for (const DavResource& resource : resources)
    stream.Add(resource);
  stream.Finish();
  return stream.Take();
}

}  // namespace ostrel
