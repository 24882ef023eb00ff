#pragma once
// The running program's "FileVersion". On Windows it is read from the executable's own
// version resource (first entry of its translation list), empty when there is none; elsewhere
// it is the version compiled in from the top CMakeLists.txt, which that resource also carries.
#include <string>

std::string ExecutableFileVersion();
