// Built twice: with the VERSIONINFO resource made from the project version, and without any.
#include <gtest/gtest.h>

#include "file_version.h"
#include "ntpprobe_version.h"

#if EXPECT_VERSION_RESOURCE
TEST(ExecutableFileVersion, ReadsFileVersionOfTheProgramsOwnResource) {
  EXPECT_EQ(ExecutableFileVersion(), NtpprobeVersion);
}
#else
TEST(ExecutableFileVersion, IsEmptyWithoutAVersionResource) {
  EXPECT_EQ(ExecutableFileVersion(), "");
}
#endif
