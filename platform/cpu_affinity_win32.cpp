#include "windows_api.h"

#include <string>
#include <system_error>

#include "cpu_affinity.h"

// The process affinity mask covers the process's processor group: up to 64 CPUs.
std::vector<int> UsableCpus() {
  DWORD_PTR processMask = 0;
  DWORD_PTR systemMask = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask)) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "GetProcessAffinityMask");
  }
  std::vector<int> cpus;
  for (int cpu = 0; cpu < static_cast<int>(8 * sizeof processMask); ++cpu) {
    if (processMask & (DWORD_PTR{1} << cpu)) cpus.push_back(cpu);
  }
  return cpus;
}

void PinThisThreadToCpu(int cpu) {
  if (SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << cpu) == 0) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "cannot run a thread on CPU " + std::to_string(cpu));
  }
}
