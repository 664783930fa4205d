// The interface's files, compiled into the executable Brotli-compressed, and the rules that map
// a request path to one of them. Both transports (custom URI scheme, loopback HTTP) serve
// through lookup(), so a route of the interface's router reloads the same way in each.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace resources {

struct Resource {
  std::string_view path;        // relative, no leading "/": "index.html", "assets/app-1a2b.js"
  std::string_view media_type;  // from the file's extension
  std::string_view brotli;      // the file's bytes, Brotli-compressed
};

using Table = std::span<const Resource>;

// Served with every page of the interface in both transports: scripts, styles and calls from
// this origin only (styles may be inline), no plugins, and no framing by another site.
inline constexpr char kContentSecurityPolicy[] =
    "default-src 'self'; script-src 'self'; connect-src 'self'; style-src 'self' "
    "'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; object-src 'none'; "
    "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

// "no-store" for the entry page (it names the current asset files), a year for the
// content-hashed files under assets/, "no-cache" for everything else.
std::string_view cache_control_for(const Resource& resource);

// Generated at build time from the interface build's output (or a built-in page saying the
// interface was not built); defined in the generated source linked into ploverly.
Table embedded();

// Resolves a request path: drop one trailing "/", percent-decode, "" -> "index.html", else drop
// the leading "/"; then try the path, path + ".html", path + "/index.html" and finally
// "index.html", logging each fallback at debug level. Null when even "index.html" is absent, and
// for a path under "assets/" that is not in the table (no fallback for those).
const Resource* lookup(Table table, std::string_view request_path);

// "%41" -> "A"; malformed escapes stay as they are; "+" is not a space in a path.
std::string percent_decode(std::string_view text);

std::string_view media_type_for(std::string_view path);

// Throws std::runtime_error when the bytes are not a complete Brotli stream.
std::string decompress(std::string_view brotli);
std::string compress(std::string_view bytes);

}  // namespace resources
