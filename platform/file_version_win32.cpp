#include "file_version.h"

#include "windows_api.h"

#include <cstdio>
#include <vector>

#include "wide_text.h"

namespace {

struct TTranslation {
  WORD Language;
  WORD CodePage;
};

}  // namespace

std::string ExecutableFileVersion() {
  wchar_t path[MAX_PATH * 4];
  const DWORD pathLength = GetModuleFileNameW(nullptr, path, std::size(path));
  if (pathLength == 0 || pathLength >= std::size(path)) return {};

  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> resource(size);
  if (!GetFileVersionInfoW(path, 0, size, resource.data())) return {};

  void* translations = nullptr;
  UINT translationsSize = 0;
  if (!VerQueryValueW(resource.data(), L"\\VarFileInfo\\Translation", &translations,
                      &translationsSize) ||
      translationsSize < sizeof(TTranslation)) {
    return {};
  }
  const auto* first = static_cast<const TTranslation*>(translations);

  wchar_t query[64];
  std::swprintf(query, std::size(query), L"\\StringFileInfo\\%04x%04x\\FileVersion",
                first->Language, first->CodePage);
  void* value = nullptr;
  UINT valueLength = 0;
  if (!VerQueryValueW(resource.data(), query, &value, &valueLength) || valueLength == 0) return {};
  // The length counts characters, the terminating zero included.
  std::wstring_view text(static_cast<const wchar_t*>(value), valueLength);
  if (const auto end = text.find(L'\0'); end != std::wstring_view::npos) text = text.substr(0, end);
  return Utf8FromWide(text);
}
