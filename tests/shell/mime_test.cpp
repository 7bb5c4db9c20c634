/*
 * Checks that a file's type is taken from its leading bytes where they are recognised, and
 * otherwise from the extension of its path.
 */
#include "shell/mime.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only a view: the string must outlive the call it is passed to.
std::span<const unsigned char> bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(ShellMime, ContentFirstThenExtension) {
  struct Case {
    const char* path;
    std::string content;
    const char* mime;
  };
  // The first content needs its length of 16, because a plain literal would end at the first zero
  // byte. Extensions match in any case (.CSS), and a name that is nothing but an extension
  // (/.html) has none.
  const Case cases[] = {
      {"/launcher-assets/Modrinth_Logo.png", std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "image/webp"},
      {"/a.png", "\x89PNG\r\n\x1a\n....", "image/png"},
      {"/launcher-assets/background.jpg", "\xff\xd8\xff\xe0", "image/jpeg"},
      {"/sounds/tab switch.mp3", "ID3\x04", "audio/mpeg"},
      {"/sounds/raw.mp3", "\xff\xfb\x90\x44", "audio/mpeg"},
      {"/quarnel.svg", "<svg/>", "image/svg+xml"},
      {"/index.html", "<!doctype html>", "text/html"},
      {"/assets/index-abc.js", "export{}", "text/javascript"},
      {"/assets/index-abc.CSS", "body{}", "text/css"},
      {"/assets/inter-latin-wght-normal-abc.woff2", "wOF2", "font/woff2"},
      {"/data.json", "{}", "application/octet-stream"},
      {"/.html", "x", "application/octet-stream"},
      {"/noext", "", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(shell::mime::mime_type(c.path, bytes(c.content)), c.mime);
  }
}

}  // namespace
