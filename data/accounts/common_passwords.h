// The list of common passwords no new password may be: Debian's libdata-password-zxcvbn-perl
// ranked "passwords" dictionary (30,000 entries), lower-cased and in byte order, embedded at build
// time (data/accounts/common_passwords.pl writes the source).
#pragma once

#include <cstddef>

namespace data::password {

extern const char* const kCommonPasswords[];
extern const std::size_t kCommonPasswordCount;

}  // namespace data::password
