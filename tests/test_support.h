// Small helpers shared by the C++ tests: a scratch folder that cleans up after itself, a log
// capture, and the exception text of an action.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/log.h"

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Reads a whole file as bytes.
std::string read_file(const std::filesystem::path& file);

// The text of the exception `action` throws, or `none` when it throws nothing.
std::string error_of(const std::function<void()>& action, const std::string& none = "");

// The keys of a JSON object in their order.
std::vector<std::string> keys_of(const nlohmann::ordered_json& object);

// Collects every log line while alive; safe for lines written from several threads.
class LogCapture {
 public:
  struct Line {
    logging::Level level;
    std::string text;
  };

  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> lines();
  std::vector<std::string> texts();
  std::size_t count(const std::string& text);
  std::size_t count_prefix(const std::string& prefix);

 private:
  logging::Sink previous_;
  std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace testing_support
