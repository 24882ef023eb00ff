#include "qsettings_accessor.h"
#include "system_registry.h"

TRegistryAccessorFactory SystemRegistryAccessors() {
  return QSettingsAccessorFactory();
}
