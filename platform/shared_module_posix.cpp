#include <dlfcn.h>

#include <stdexcept>

#include "shared_module.h"

TSharedModule::TSharedModule(const std::string& path)
    : Handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (Handle == nullptr) throw std::runtime_error(dlerror());
}

void* TSharedModule::Symbol(const char* name) const {
  return dlsym(Handle, name);
}
