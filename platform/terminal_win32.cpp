#include <io.h>

#include "terminal.h"

bool IsTerminal(std::FILE* stream) {
  return _isatty(_fileno(stream)) != 0;
}
