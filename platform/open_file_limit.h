#pragma once
// How many files (sockets included) this process may hold open at once.
#include <cstdint>

std::uint64_t OpenFileLimit();
