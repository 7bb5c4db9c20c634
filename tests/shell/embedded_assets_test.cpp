/*
 * Checks how page requests are answered from a table of Brotli-compressed files, and how the
 * application context is built from the same kind of table plus an icon. A request is first
 * matched to an asset, then the asset is decompressed and given a MIME type; paths that match
 * nothing get /index.html. The fixture compresses its own small bundle, so the tests do not depend
 * on the built page. The last test covers the helper that runs a job on a thread with a chosen
 * stack size.
 */
#include "shell/embedded_assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/context.hpp"

namespace {

std::vector<unsigned char> compress(const std::string& text) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  // Goes in as the room available and comes back as the number of bytes written, so the buffer is
  // cut to it afterwards.
  size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                        text.size(), reinterpret_cast<const uint8_t*>(text.data()), &size,
                        out.data());
  out.resize(size);
  return out;
}

// A small page bundle: the files and their compressed bytes, sorted like the generated table.
class AssetTableFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    add("/index.html", "<!doctype html><title>Quarnel</title>");
    add("/assets/index-x1.js", "console.log(1)");
    add("/docs.html", "<p>docs</p>");
    add("/guide/index.html", "<p>guide</p>");
    add("/launcher-assets/sounds/tab switch.mp3", "ID3\x04 sound");
    // Sorting by path has to come before the table is filled, since table_ takes over the order of
    // entries_. An entry added after SetUp would be missing from the table.
    std::sort(entries_.begin(), entries_.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [path, data] : entries_) table_.push_back({path, data});
  }
  void add(std::string path, const std::string& content) {
    entries_.emplace_back(std::move(path), compress(content));
  }
  shell::AssetTable table() const { return table_; }

  std::vector<std::pair<std::string, std::vector<unsigned char>>> entries_;
  std::vector<shell::EmbeddedAsset> table_;
};

TEST_F(AssetTableFixture, LookupOrderEndsAtThePageShell) {
  struct Case {
    const char* request;
    const char* answered_by;
  };
  // A path without an exact match is tried with ".html", then as a folder with "/index.html", and
  // at last gets the page shell. The query and fragment are cut first, so "/docs?x=1#top" is
  // looked up as "/docs" and finds "/docs.html". A missing script gets the page shell too, not a
  // null.
  const Case cases[] = {
      {"/assets/index-x1.js", "/assets/index-x1.js"},
      {"/docs", "/docs.html"},
      {"/guide", "/guide/index.html"},
      {"/guide/", "/guide/index.html"},
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/settings/java", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"/launcher-assets/sounds/tab%20switch.mp3", "/launcher-assets/sounds/tab switch.mp3"},
      {"/docs?x=1#top", "/docs.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const auto* asset = shell::resolve_asset(table(), c.request);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->path, c.answered_by);
  }
}

TEST_F(AssetTableFixture, ServesDecompressedBytesWithTheirType) {
  // The type follows the asset that was found, not the request: "/anything" has no extension but
  // is answered as HTML.
  auto page = shell::serve_embedded(table(), "/anything");
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(std::string(page->bytes.begin(), page->bytes.end()),
            "<!doctype html><title>Quarnel</title>");
  EXPECT_EQ(page->mime, "text/html");
  EXPECT_TRUE(page->html);

  auto sound = shell::serve_embedded(table(), "/launcher-assets/sounds/tab%20switch.mp3");
  ASSERT_TRUE(sound) << sound.error();
  EXPECT_EQ(sound->mime, "audio/mpeg");
  EXPECT_FALSE(sound->html);
}

TEST(ShellEmbeddedAssets, CorruptDataAndMissingShellFail) {
  // The lookup succeeds here and decompression fails, since these bytes are no Brotli stream. The
  // error must name the asset.
  const unsigned char garbage[] = {1, 2, 3, 4, 5};
  const shell::EmbeddedAsset broken[] = {{"/index.html", garbage}};
  auto served = shell::serve_embedded(broken, "/");
  ASSERT_FALSE(served);
  EXPECT_NE(served.error().find("/index.html"), std::string::npos);

  const auto js = compress("x");
  // Without /index.html the fallback has nothing to return, so an unknown path is an error.
  // build_context already refuses such a table, and its message concerns the page although the
  // icon is empty as well.
  const shell::EmbeddedAsset no_shell[] = {{"/app.js", js}};
  EXPECT_FALSE(shell::serve_embedded(no_shell, "/other"));
  auto context = shell::build_context(no_shell, {});
  ASSERT_FALSE(context);
  EXPECT_EQ(context.error(), "the embedded assets have no /index.html");
}

TEST(ShellEmbeddedAssets, ContextDecodesTheDefaultIcon) {
  std::vector<unsigned char> rgba(32 * 32 * 4, 0);
  // Four bytes a pixel: red 200 and alpha 255, the rest zero. PNG is lossless, so the decoded icon
  // can be compared byte for byte with this buffer.
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 200, rgba[i + 3] = 255;
  std::vector<unsigned char> png;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        // Appends, so the image comes out whole however many calls the writer makes.
        auto* out = static_cast<std::vector<unsigned char>*>(ctx);
        out->insert(out->end(), static_cast<unsigned char*>(data),
                    static_cast<unsigned char*>(data) + size);
      },
      &png, 32, 32, 4, rgba.data(), 32 * 4);
  const auto page = compress("<html>");
  const shell::EmbeddedAsset assets[] = {{"/index.html", page}};
  auto context = shell::build_context(assets, png);
  ASSERT_TRUE(context) << context.error();
  ASSERT_TRUE(context->default_window_icon);
  EXPECT_EQ(context->default_window_icon->width, 32u);
  EXPECT_EQ(context->default_window_icon->height, 32u);
  EXPECT_EQ(context->default_window_icon->rgba, rgba);

  // An icon that is not a PNG fails the whole context instead of leaving the icon unset.
  const unsigned char not_png[] = {'G', 'I', 'F'};
  EXPECT_FALSE(shell::build_context(assets, not_png));
}

TEST(ShellEmbeddedAssets, PercentDecodingKeepsMalformedEscapes) {
  EXPECT_EQ(shell::percent_decode("secret%20(shhh...).mp3"), "secret (shhh...).mp3");
  // A percent sign without two hex digits after it stays as it is, so file names that contain a
  // bare one still resolve.
  EXPECT_EQ(shell::percent_decode("100%"), "100%");
  EXPECT_EQ(shell::percent_decode("%zz%2"), "%zz%2");
}

TEST(ShellContextThread, RunsTheJobWithTheRequestedStack) {
  std::size_t stack = 0;
  char name[32] = {};
  // The job writes to locals of this test by reference, and they are read right after the call, so
  // the call must not return before the job has ended. The name has 15 characters, the most that
  // Linux keeps for a thread.
  auto ran = shell::run_on_thread_with_stack(shell::CONTEXT_THREAD_STACK, "gen-app-context", [&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
  });
  ASSERT_TRUE(ran) << ran.error();
  // A lower limit rather than an exact size, as the system may give the thread more than was asked
  // for.
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_STREQ(name, "gen-app-context");
}

}  // namespace
