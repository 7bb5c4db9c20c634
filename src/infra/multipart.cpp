/*
 * Builds a multipart/form-data body in memory, returned with the content type that names its
 * boundary.
 */
#include "infra/multipart.hpp"

namespace infra::http {
namespace {

// Quotes and line breaks cannot stand inside a quoted header parameter.
std::string quoted_parameter(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"')
      out += "%22";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out += c;
  }
  return out;
}

}  // namespace

MultipartBody multipart_form(const std::vector<FormPart>& parts, const std::string& boundary) {
  std::string body;
  for (const auto& part : parts) {
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + quoted_parameter(part.name) + "\"";
    if (part.file_name) body += "; filename=\"" + quoted_parameter(*part.file_name) + "\"";
    body += "\r\n";
    if (part.content_type) body += "Content-Type: " + *part.content_type + "\r\n";
    body += "\r\n";
    // Content goes in byte for byte, with no encoding or escaping, which is why the boundary must
    // not occur in it.
    body += part.content;
    body += "\r\n";
  }
  // The two extra dashes mark the end; with boundary "B" the last line is "--B--". An empty list
  // yields only this line.
  body += "--" + boundary + "--\r\n";
  return {"multipart/form-data; boundary=" + boundary, std::move(body)};
}

}  // namespace infra::http
