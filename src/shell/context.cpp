/*
 * Prepares what the application starts with and offers a thread with a chosen stack size.
 * build_context checks the embedded assets first, then decodes the window icon, and the first
 * failure ends it with an error text. run_on_thread_with_stack is independent of both and returns
 * once its job has finished.
 */
#include "shell/context.hpp"

#include <pthread.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstring>

#include "infra/try.hpp"

namespace shell {

std::expected<Icon, std::string> decode_png_icon(std::span<const unsigned char> png) {
  int width = 0;
  int height = 0;
  int channels = 0;
  // The last argument forces four channels whatever the PNG holds, so the buffer is always width *
  // height * 4 bytes: 262144 for a 256 by 256 icon.
  unsigned char* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width,
                                                &height, &channels, 4);
  if (!pixels) return std::unexpected(std::string("icon: ") + stbi_failure_reason());
  Icon icon;
  icon.width = static_cast<std::uint32_t>(width);
  icon.height = static_cast<std::uint32_t>(height);
  icon.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return icon;
}

std::expected<ApplicationContext, std::string> build_context(
    AssetTable assets, std::span<const unsigned char> icon_png) {
  if (!std::is_sorted(
          assets.begin(), assets.end(),
          [](const EmbeddedAsset& a, const EmbeddedAsset& b) { return a.path < b.path; }))
    return std::unexpected("the embedded asset table is not sorted");
  // The path is compared too, so an answer naming another asset does not count as the page.
  if (const auto* page = resolve_asset(assets, "/index.html"); !page || page->path != "/index.html")
    return std::unexpected("the embedded assets have no /index.html");
  ApplicationContext context{assets, std::nullopt};
  if (!icon_png.empty()) {
    auto icon = TRY(decode_png_icon(icon_png));
    context.default_window_icon = std::move(icon);
  }
  return context;
}

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                                                          std::function<void()> job) {
  pthread_attr_t attr;
  if (int e = pthread_attr_init(&attr); e != 0) return std::unexpected(std::strerror(e));
  if (int e = pthread_attr_setstacksize(&attr, stack_bytes); e != 0) {
    pthread_attr_destroy(&attr);
    return std::unexpected(std::strerror(e));
  }
  struct Start {
    std::function<void()> job;
    std::string name;
  };
  // Lives on the heap and belongs to the new thread, which deletes it after the job; if no thread
  // was created, the caller deletes it below.
  auto* start = new Start{std::move(job), name};
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attr,
      [](void* raw) -> void* {
        auto* s = static_cast<Start*>(raw);
        // Linux takes at most 15 bytes plus the terminator and rejects a longer name outright,
        // hence the cut.
        pthread_setname_np(pthread_self(), s->name.substr(0, 15).c_str());
        s->job();
        delete s;
        return nullptr;
      },
      start);
  pthread_attr_destroy(&attr);
  if (created != 0) {
    delete start;
    return std::unexpected(std::strerror(created));
  }
  // Waiting here lets the job refer to the caller's local variables.
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace shell
