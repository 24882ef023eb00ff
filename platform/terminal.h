#pragma once
// Whether an output goes to a terminal (a console on Windows).
#include <cstdio>

bool IsTerminal(std::FILE* stream);
