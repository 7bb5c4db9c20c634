#pragma once
// multipart/form-data bodies: text fields and files, in the order given.
#include <optional>
#include <string>
#include <vector>

namespace infra::http {

struct FormPart {
  std::string name;
  std::string content;
  std::optional<std::string> file_name{};     // set for a file part
  std::optional<std::string> content_type{};  // the part's own type, when it has one
};

struct MultipartBody {
  std::string content_type;  // "multipart/form-data; boundary=..."
  std::string body;
};

// The boundary must not occur in any part; post_multipart draws a long random one.
MultipartBody multipart_form(const std::vector<FormPart>& parts, const std::string& boundary);

}  // namespace infra::http
