// Build tool: compresses every file under the interface's build output with Brotli into a C++
// source defining resources::embedded(). The file list is read when the build runs, so whatever
// the interface build emits is taken. Without an output folder it embeds a small page that says
// the interface was not built, so the C++ build never needs npm.
//
// Usage: ploverly_embed_resources <dist-folder> <output.cpp>
// The output is rewritten only when the inputs changed, so an unchanged interface costs neither
// compression nor recompilation.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/resources.h"

namespace {

namespace fs = std::filesystem;

constexpr char kFallbackPage[] = R"html(<!doctype html>
<html lang="en">
  <head>
    <meta charset="UTF-8" />
    <meta name="viewport" content="width=device-width, initial-scale=1.0" />
    <title>Ploverly Farm Management</title>
  </head>
  <body>
    <div id="root">
      <h1>Ploverly Farm Management</h1>
      <p>The interface was not built. Build it with <code>npm run build</code> in
        <code>ui/</code> (or run <code>scripts/build</code>) and build ploverly again.</p>
      <p id="status">Checking the connection to the host...</p>
    </div>
    <script>
      (function () {
        var status = document.getElementById("status");
        var call;
        if (window.__ploverlyIpc) {
          call = window.__ploverlyIpc.invoke("is_online", {});
        } else {
          var match = /[#&]token=([0-9a-fA-F]+)/.exec(location.hash);
          call = fetch("/ipc", {
            method: "POST",
            headers: {"Content-Type": "application/json",
                      "X-Ploverly-Token": match ? match[1] : ""},
            body: JSON.stringify({cmd: "is_online", args: {}})
          }).then(function (response) {
            return response.json().then(function (body) {
              if (!response.ok) throw body.error;
              return body.result;
            });
          });
        }
        call.then(function () { status.textContent = "The host answers."; },
                  function (error) { status.textContent = "The host did not answer: " + error; });
      })();
    </script>
  </body>
</html>
)html";

struct Input {
  std::string path;  // relative, "/"-separated
  std::string bytes;
};

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<Input> collect(const fs::path& dist) {
  std::vector<Input> inputs;
  if (fs::is_directory(dist)) {
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
      if (!entry.is_regular_file()) continue;
      inputs.push_back({fs::relative(entry.path(), dist).generic_string(), read_all(entry.path())});
    }
  }
  if (inputs.empty()) inputs.push_back({"index.html", kFallbackPage});
  std::sort(inputs.begin(), inputs.end(),
            [](const Input& a, const Input& b) { return a.path < b.path; });
  return inputs;
}

std::string fingerprint(const std::vector<Input>& inputs) {
  std::uint64_t hash = 1469598103934665603ULL;  // FNV-1a 64
  auto mix = [&](std::string_view bytes) {
    for (unsigned char c : bytes) {
      hash ^= c;
      hash *= 1099511628211ULL;
    }
    hash ^= 0xff;
    hash *= 1099511628211ULL;
  };
  mix("format 1");
  for (const Input& input : inputs) {
    mix(input.path);
    mix(input.bytes);
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Octal escapes are always three digits, so no following character can extend them.
std::string literal(std::string_view bytes, const std::string& indent) {
  std::string out;
  out.reserve(bytes.size() * 4 + bytes.size() / 8 + 8);
  out += '"';
  std::size_t column = 0;
  for (unsigned char c : bytes) {
    if (column == 32) {
      out += "\"\n" + indent + "\"";
      column = 0;
    }
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '/' || c == '_' || c == '-' || c == ' ';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
    }
    ++column;
  }
  out += '"';
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " <dist-folder> <output.cpp>\n";
    return 2;
  }
  try {
    fs::path dist = argv[1];
    fs::path output = argv[2];
    std::vector<Input> inputs = collect(dist);
    std::string stamp = "// fingerprint " + fingerprint(inputs) + "\n";

    if (std::ifstream existing(output); existing) {
      std::string first;
      std::getline(existing, first);
      if (first + "\n" == stamp) return 0;
    }

    std::string source = stamp;
    source += "// Generated by ploverly_embed_resources; do not edit.\n";
    source += "#include \"host/resources.h\"\n\nnamespace resources {\nnamespace {\n\n";
    for (std::size_t index = 0; index < inputs.size(); ++index) {
      source += "// " + inputs[index].path + " (" + std::to_string(inputs[index].bytes.size()) +
                " bytes)\n";
      source += "constexpr char kData" + std::to_string(index) + "[] =\n    " +
                literal(resources::compress(inputs[index].bytes), "    ") + ";\n\n";
    }
    source += "constexpr Resource kResources[] = {\n";
    for (std::size_t index = 0; index < inputs.size(); ++index) {
      std::string name = "kData" + std::to_string(index);
      source += "    {" + literal(inputs[index].path, "     ") + ", " +
                literal(resources::media_type_for(inputs[index].path), "     ") +
                ", std::string_view(" + name + ", sizeof " + name + " - 1)},\n";
    }
    source +=
        "};\n\n}  // namespace\n\nTable embedded() { return kResources; }\n\n}  // namespace "
        "resources\n";

    fs::path temporary = output;
    temporary += ".tmp";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << source;
      if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, output);
    std::cout << "embedded " << inputs.size() << " interface file(s) from "
              << (fs::is_directory(dist) ? dist.string() : std::string("the built-in page"))
              << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "ploverly_embed_resources: " << e.what() << "\n";
    return 1;
  }
}
