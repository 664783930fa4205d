/*
 * Creates a file with a single open call, so the test for an existing path and the creation cannot
 * be separated; the umask still narrows the mode.
 */
#include <fcntl.h>

#include "core/files.h"

namespace core {

int create_new_file(const std::filesystem::path& file, bool owner_only) {
  return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                owner_only ? 0600 : 0666);
}

}  // namespace core
