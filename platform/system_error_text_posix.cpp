#include <cstring>

#include "system_error_text.h"

std::string SystemErrorText(int errorCode) {
  return std::strerror(errorCode);
}
