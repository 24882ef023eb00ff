#include "windows_api.h"

#include <vector>

#include "executable_path.h"
#include "wide_text.h"

std::string ExecutablePath() {
  // Paths may exceed MAX_PATH: a result that fills the buffer may be cut, so grow and ask again.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return {};
    if (length < size) return Utf8FromWide({buffer.data(), length});
    if (buffer.size() >= 32'768) return {};  // longer than any Windows path
    buffer.resize(buffer.size() * 2);
  }
}
