#include "open_file_limit.h"

// Winsock sockets count against no per-process file limit.
std::uint64_t OpenFileLimit() {
  return UINT64_MAX;
}
