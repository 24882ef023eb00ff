#include "system_registry.h"
#include "win32_registry_accessor.h"

TRegistryAccessorFactory SystemRegistryAccessors() {
  return Win32RegistryAccessors();
}
