// Guessing slows down: after kFreeFailures wrong passwords (or recovery codes) for one e-mail in a
// row, each further try for it waits 1 s, then 2, 4, 8, 16 and at most 30 s after the last failure;
// a success starts the count again. The e-mail is compared normalised (account_email.h), and
// unknown e-mails count like known ones, so the wait tells nothing about which accounts exist.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace data {

class DatabaseService;

namespace attempts {

inline constexpr int kFreeFailures = 5;
inline constexpr std::chrono::seconds kLongestWait{30};

enum class Kind { kSignIn, kRecoveryCode };

// "Too many failed attempts. Wait N seconds and try again." The sign-in screen reads N from it.
std::string wait_message(long long seconds);

// Throws wait_message(...) when this e-mail must still wait before its next try.
void require_ready(const DatabaseService& service, Kind kind, std::string_view email);
void record_failure(const DatabaseService& service, Kind kind, std::string_view email);
void record_success(const DatabaseService& service, Kind kind, std::string_view email);

// For tests: the clock the waits are measured with (steady_clock::now when empty), and forgetting
// every count.
void set_clock_for_tests(std::function<std::chrono::steady_clock::time_point()> clock);
void reset_for_tests();

}  // namespace attempts
}  // namespace data
