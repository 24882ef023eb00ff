#pragma once
// The contract of every settings store (IRegistryAccessor), as one parameterised suite:
// each store's test program instantiates RegistryAccessorContract with its own target.
// What only one store has (its bytes on disk or in the registry) is tested beside it.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "registry_accessor.h"

struct TRegistryAccessorTarget {
  std::string Name;
  TRegistryAccessorFactory Accessors;
  // A key below the current user's root that the tests create, and a way to remove it.
  std::string KeyPath;
  std::function<void()> DeleteKey;
};

// Test names and messages show the target by its name.
inline void PrintTo(const TRegistryAccessorTarget& target, std::ostream* out) {
  *out << target.Name;
}

class RegistryAccessorContract : public testing::TestWithParam<TRegistryAccessorTarget> {
 protected:
  void SetUp() override { GetParam().DeleteKey(); }
  void TearDown() override { GetParam().DeleteKey(); }
};

// For INSTANTIATE_TEST_SUITE_P: the target's name as the test name.
inline std::string TargetName(const testing::TestParamInfo<TRegistryAccessorTarget>& info) {
  return info.param.Name;
}
