/*
 * Gives tests their scratch files and a view of what was logged. Both classes tie an outside
 * effect to an object's lifetime: a folder is made in the constructor and deleted in the
 * destructor, and a log sink is installed and then put back. The log callback and the readers
 * share one vector behind one mutex, so readers hand out copies or counts.
 */
#include "tests/test_support.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("ploverly-test-" + std::to_string(rd()));
    // A false result means the name is already taken, so the loop draws another number and does
    // not adopt a folder that somebody else may be using.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("could not create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor; the folder
  // then simply stays behind.
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string error_of(const std::function<void()>& action, const std::string& none) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return none;
}

std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

LogCapture::LogCapture() {
  // The sink holds a raw pointer to this object, so it must be replaced before the object goes
  // away.
  previous_ = logging::set_sink([this](logging::Level level, std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back({level, std::string(text)});
  });
}

// Restoring the saved sink means nested captures have to end in reverse order of their creation.
LogCapture::~LogCapture() { logging::set_sink(previous_); }

std::vector<LogCapture::Line> LogCapture::lines() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::texts() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> texts;
  for (const Line& line : lines_) texts.push_back(line.text);
  return texts;
}

std::size_t LogCapture::count(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      lines_.begin(), lines_.end(), [&](const Line& line) { return line.text == text; }));
}

std::size_t LogCapture::count_prefix(const std::string& prefix) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(lines_.begin(), lines_.end(),
                    [&](const Line& line) { return line.text.starts_with(prefix); }));
}

}  // namespace testing_support
