#pragma once
// The <version> entries of a Maven repository's maven-metadata.xml, read by plain text search:
// the documents are simple and a failed tag must not cost the whole list.
#include <string>
#include <string_view>
#include <vector>

namespace services::game::versions {

// Each "<version>…</version>" text in document order, trimmed; empty ones are dropped, and an
// opening tag with no closing tag after it ends the list.
std::vector<std::string> parse_maven_metadata_versions(std::string_view document);

}  // namespace services::game::versions
