#pragma once
// The CPUs this process may run on, and pinning the calling thread to one of them, for the
// cross-CPU clock test.
#include <vector>

// The CPU numbers of the process's affinity mask, ascending.
std::vector<int> UsableCpus();
// Runs the calling thread on this CPU only; throws std::system_error when the system refuses.
void PinThisThreadToCpu(int cpu);
