/*
 * Answers the webview's requests for the page and asset schemes. Each handler checks the host part
 * of the address first, then finds the bytes, and ends in exactly one of two ways: respond with
 * status 200, or fail with a GIO error. Page requests read the embedded assets through the
 * application context, while asset requests read the disk after the asset scope has approved the
 * path.
 */
#include "shell/gtk/schemes.hpp"

#include <libsoup/soup.h>

#include <span>
#include <string>

#include "infra/file_text.hpp"
#include "shell/asset_scope.hpp"
#include "shell/config.hpp"
#include "shell/mime.hpp"
#include "shell/page_scripts.hpp"

namespace shell::gtk {
namespace {

void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void respond(WebKitURISchemeRequest* request, std::span<const unsigned char> bytes,
             const std::string& mime, bool with_policy) {
  const gsize size = bytes.size();
  // g_bytes_new copies, so the caller's buffer may go away on return although WebKit reads the
  // stream later. For a large file this means a second copy in memory for a while.
  GBytes* data = g_bytes_new(bytes.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  // The stream holds its own reference to the bytes, as the response does to the stream, so the
  // local ones are dropped along the way.
  g_bytes_unref(data);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  // The policy goes with HTML pages only: serve_page passes the asset's html flag, and
  // serve_local_file passes false.
  if (with_policy)
    soup_message_headers_append(headers, "Content-Security-Policy",
                                config::content_security_policy().c_str());
  // The response takes ownership of the headers, so they are not released here.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void serve_page(WebKitURISchemeRequest* request, gpointer data) {
  const auto* context = static_cast<const ApplicationContext*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !page_scripts::is_app_page_uri(uri))
    return fail(request, G_IO_ERROR_NOT_FOUND, "unknown host");
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = serve_embedded(context->assets, path ? path : "/");
  if (!asset) return fail(request, G_IO_ERROR_NOT_FOUND, asset.error());
  respond(request, asset->bytes, asset->mime, asset->html);
}

void serve_local_file(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !std::string_view(uri).starts_with("asset://localhost/"))
    return fail(request, G_IO_ERROR_NOT_FOUND, "unknown host");
  const char* path = webkit_uri_scheme_request_get_path(request);
  const auto requested = asset_scope::path_from_url_path(path ? path : "");
  if (!requested) return fail(request, G_IO_ERROR_NOT_FOUND, "not a local path");
  // The roots are fetched for every request, and only the path that resolve_allowed gives back is
  // opened, not the requested one. A refusal is reported as permission denied, apart from the
  // not-found answer for an address that is no local path.
  const auto file = asset_scope::resolve_allowed(*requested, asset_scope::current_roots());
  if (!file) return fail(request, G_IO_ERROR_PERMISSION_DENIED, file.error());
  // The read stops at the bound even for a file that grows while it is read (a log the game is
  // writing), whatever size it had when it was looked at.
  const auto read = infra::file_text::read_bytes(*file, infra::file_text::File::page_asset);
  if (!read) return fail(request, G_IO_ERROR_FAILED, read.error());
  const std::span bytes(reinterpret_cast<const unsigned char*>(read->data()), read->size());
  // The type is worked out from both the file name and the bytes read.
  const std::string mime(mime::mime_type(file->string(), bytes));
  respond(request, bytes, mime, false);
}

}  // namespace

// Both schemes count as secure, so the page can load asset addresses without them being treated as
// mixed content; only the page's scheme is also enabled for CORS. The cast removes const just to
// fit the user data pointer, and serve_page puts it back.
void register_schemes(WebKitWebContext* web_context, const ApplicationContext& context) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, PAGE_SCHEME);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, PAGE_SCHEME);
  webkit_security_manager_register_uri_scheme_as_secure(security, ASSET_SCHEME);
  webkit_web_context_register_uri_scheme(web_context, PAGE_SCHEME, serve_page,
                                         const_cast<ApplicationContext*>(&context), nullptr);
  webkit_web_context_register_uri_scheme(web_context, ASSET_SCHEME, serve_local_file, nullptr,
                                         nullptr);
}

}  // namespace shell::gtk
