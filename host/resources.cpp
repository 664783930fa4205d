/*
 * Turns a request path into one of the compressed files in a table and supplies what an answer
 * needs besides the bytes: the media type and the caching rule. lookup() decodes the path with
 * percent_decode() and then tries exact names through find(), from the most specific to the entry
 * page. The record it returns still holds Brotli data; decompress() expands such data and
 * compress() produces it. The functions keep no state between calls.
 */
#include "host/resources.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/log.h"

namespace resources {
namespace {

// Scans in table order and stops at the first exact match, case included. The pointer refers to
// the storage the span views, so it is valid only as long as that storage.
const Resource* find(Table table, std::string_view path) {
  auto found = std::find_if(table.begin(), table.end(),
                            [&](const Resource& resource) { return resource.path == path; });
  return found == table.end() ? nullptr : &*found;
}

// -1 marks a character that is no hex digit; 'b' and 'B' both give 11.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    // Two characters must follow the '%': in "%41", 0 + 2 is below the size 3 and 4 * 16 + 1 = 65
    // gives "A", while "%4" is copied unchanged. Decoded output is not scanned again, so "%2541"
    // becomes "%41".
    if (text[index] == '%' && index + 2 < text.size()) {
      int high = hex_value(text[index + 1]);
      int low = hex_value(text[index + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        index += 2;
        continue;
      }
    }
    out.push_back(text[index]);
  }
  return out;
}

const Resource* lookup(Table table, std::string_view request_path) {
  // Cut before decoding, so an encoded slash at the end ("%2F") stays part of the name. "/"
  // becomes empty here and picks the entry page.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.empty()) {
    path = "index.html";
  } else if (path.starts_with('/')) {
    path.erase(0, 1);
  }

  if (const Resource* found = find(table, path)) return found;
  // A missing content-hashed file is a stale or mistyped reference: the entry page in its place
  // would be run as a script (and kept), so the page's import fails plainly instead.
  if (path.starts_with("assets/")) {
    logging::debug("asset `" + path + "` not found");
    return nullptr;
  }
  // "/settings/" arrives here as "settings" and tries "settings.html", "settings/index.html" and
  // then the entry page.
  std::string candidate = path + ".html";
  logging::debug("asset `" + path + "` not found; trying `" + candidate + "`");
  if (const Resource* found = find(table, candidate)) return found;
  // The exchange keeps the name that just failed for the log line while candidate moves on to the
  // next.
  std::string previous = std::exchange(candidate, path + "/index.html");
  logging::debug("asset `" + previous + "` not found; trying `" + candidate + "`");
  if (const Resource* found = find(table, candidate)) return found;
  logging::debug("asset `" + candidate + "` not found; falling back to `index.html`");
  return find(table, "index.html");
}

// Goes by the path of the record found, not the one requested, so a route that fell back to the
// entry page gets "no-store" too.
std::string_view cache_control_for(const Resource& resource) {
  if (resource.path == "index.html") return "no-store";
  if (resource.path.starts_with("assets/")) return "public, max-age=31536000, immutable";
  return "no-cache";
}

std::string_view media_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain; charset=utf-8"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
  }};
  std::size_t slash = path.rfind('/');
  // Only the last segment counts, so the dot in "v1.2/readme" is not taken for an extension;
  // "app.min.JS" yields ".js".
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string extension(name.substr(dot));
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [known, type] : kTypes) {
      if (known == extension) return type;
    }
  }
  return "application/octet-stream";
}

std::string decompress(std::string_view brotli) {
  struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
  };
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) throw std::runtime_error("cannot create a Brotli decoder");

  std::string out;
  auto* next_in = reinterpret_cast<const std::uint8_t*>(brotli.data());
  // The decoder advances next_in and available_in itself, so both live outside the loop and each
  // round resumes where the last one stopped.
  std::size_t available_in = brotli.size();
  std::array<std::uint8_t, 64 * 1024> buffer;
  for (;;) {
    std::uint8_t* next_out = buffer.data();
    std::size_t available_out = buffer.size();
    BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Appended before the result is examined, since the final round can carry output too. 150,000
    // bytes can arrive as 65,536 + 65,536 + 18,928.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // The whole input was offered at once, so a call for more means the stream ends early; empty
    // input lands here as well.
    throw std::runtime_error(result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT
                                 ? "truncated Brotli stream"
                                 : "corrupt Brotli stream");
  }
}

std::string compress(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  if (out.empty()) out.resize(16);  // the bound is 0 for an empty input on some versions
  // Goes in as the buffer's capacity and comes back as the length written, which the final resize
  // trims to.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             &size, reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

}  // namespace resources
