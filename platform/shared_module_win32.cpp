#include "windows_api.h"

#include <stdexcept>

#include "shared_module.h"
#include "system_error_text.h"
#include "wide_text.h"

TSharedModule::TSharedModule(const std::string& path)
    : Handle(LoadLibraryW(WideFromUtf8(path).c_str())) {
  if (Handle == nullptr) {
    throw std::runtime_error(SystemErrorText(static_cast<int>(GetLastError())));
  }
}

void* TSharedModule::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(Handle), name));
}
