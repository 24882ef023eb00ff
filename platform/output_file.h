#pragma once
// Output files written whole or not at all. The contents go to a new file in the
// destination's folder, which takes the destination's place only once it is complete and on
// disk: a full disk or a failed write leaves no half file and never destroys the file that
// was there. A destination that is no regular file (a pipe, a terminal) or one of the
// process's open streams (/dev/stdout) is written in place. A symbolic link at the name is
// replaced, never followed: one planted in a folder that others may write to cannot send the
// file elsewhere (on POSIX systems). Names are used byte for byte.
#include <string>
#include <string_view>

// Why the file could not be written (the system's text, "No such file or directory"), empty
// when it can: the checks of a write, made before the work whose results go there.
std::string OutputFileProblem(const std::string& path);

// Writes the file; returns why it could not, empty on success.
std::string WriteOutputFile(const std::string& path, std::string_view contents);
