#pragma once
// This system's settings store: the Windows registry on Windows, QSettings INI files elsewhere.
#include "registry_accessor.h"

TRegistryAccessorFactory SystemRegistryAccessors();
