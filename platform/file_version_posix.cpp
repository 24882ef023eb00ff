#include "file_version.h"

#include "ntpprobe_version.h"

std::string ExecutableFileVersion() {
  return NtpprobeVersion;
}
