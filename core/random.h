// Cryptographically strong random values for the launch secret and new record ids.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// Fills `size` bytes from the system's CSPRNG. Throws when none is available.
void fill_random(void* bytes, std::size_t size);

// `bytes` random bytes from the system's CSPRNG as lowercase hex. Throws when none is available.
std::string random_hex(std::size_t bytes);

// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lowercase.
std::string random_uuid_v4();

// Compares in time that depends on the lengths only, so a guess learns nothing from timing.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace core
