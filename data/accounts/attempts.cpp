/*
 * Keeps failure counts in one process-wide map, keyed by service, kind and normalised e-mail, and
 * turns them into waits. A caller asks require_ready before checking a password or code, then
 * reports the outcome with record_failure or record_success; require_ready itself changes no
 * count. The counts live only in memory, so a restart clears them.
 */
#include "data/accounts/attempts.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>

#include "data/accounts/account_email.h"

namespace data::attempts {
namespace {

using Clock = std::chrono::steady_clock;

struct Count {
  int failures = 0;
  Clock::time_point last;
};

using Key = std::tuple<const DatabaseService*, Kind, std::string>;

// Counts idle this long are dropped, so the table stays small.
constexpr auto kForgetAfter = std::chrono::minutes(15);

std::mutex g_mutex;
std::map<Key, Count> g_counts;               // guarded by g_mutex
std::function<Clock::time_point()> g_clock;  // guarded by g_mutex

// The caller holds g_mutex. A test clock runs under that lock, so it must not call back into these
// functions.
Clock::time_point now_locked() { return g_clock ? g_clock() : Clock::now(); }

Key key_of(const DatabaseService& service, Kind kind, std::string_view email) {
  return {&service, kind, normalised_email(email)};
}

// How long after its last failure a count must wait.
Clock::duration wait_for(int failures) {
  if (failures < kFreeFailures) return Clock::duration::zero();
  // 5 failures give 1 << 0 = 1 s, 9 give 16 s, and 10 give 32 s, cut to 30. The cap keeps the
  // shift small however many failures pile up.
  const int doublings = std::min(failures - kFreeFailures, 5);
  return std::min<Clock::duration>(std::chrono::seconds(1LL << doublings), kLongestWait);
}

// The idle limit exceeds the longest wait, so dropping a count cuts no wait short.
void forget_idle_locked(Clock::time_point now) {
  for (auto it = g_counts.begin(); it != g_counts.end();) {
    it = now - it->second.last > kForgetAfter ? g_counts.erase(it) : std::next(it);
  }
}

}  // namespace

std::string wait_message(long long seconds) {
  return "Too many failed attempts. Wait " + std::to_string(seconds) + " second" +
         (seconds == 1 ? "" : "s") + " and try again.";
}

void require_ready(const DatabaseService& service, Kind kind, std::string_view email) {
  std::lock_guard lock(g_mutex);
  const auto found = g_counts.find(key_of(service, kind, email));
  if (found == g_counts.end()) return;
  const auto ready_at = found->second.last + wait_for(found->second.failures);
  const auto now = now_locked();
  if (now >= ready_at) return;
  // Whole seconds, rounded up, so the screen never says 0.
  const auto left = std::chrono::ceil<std::chrono::seconds>(ready_at - now).count();
  throw std::runtime_error(wait_message(std::max<long long>(left, 1)));
}

void record_failure(const DatabaseService& service, Kind kind, std::string_view email) {
  std::lock_guard lock(g_mutex);
  const auto now = now_locked();
  // Runs before the lookup, so an idle count for this same key goes too and the new failure counts
  // as the first.
  forget_idle_locked(now);
  Count& count = g_counts[key_of(service, kind, email)];
  ++count.failures;
  count.last = now;
}

void record_success(const DatabaseService& service, Kind kind, std::string_view email) {
  std::lock_guard lock(g_mutex);
  g_counts.erase(key_of(service, kind, email));
}

void set_clock_for_tests(std::function<Clock::time_point()> clock) {
  std::lock_guard lock(g_mutex);
  g_clock = std::move(clock);
}

// Leaves a test clock in place.
void reset_for_tests() {
  std::lock_guard lock(g_mutex);
  g_counts.clear();
}

}  // namespace data::attempts
