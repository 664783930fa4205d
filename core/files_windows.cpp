#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "core/files.h"

namespace core {

int create_new_file(const std::filesystem::path& file, bool) {
  // Binary: the bytes written are the bytes stored, with no CR added before LF.
  return ::_wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

}  // namespace core
