#pragma once
// The output files of run and load (--csv, --png, --metrics) as the CLI handles them: checked
// before the first request, then written whole, each failure told in one line on err.
#include <initializer_list>
#include <iosfwd>
#include <string>

// Whether every path asked for (empty ones are not) can be written; says why not for the first
// that cannot.
bool OutputFilesWritable(std::initializer_list<const std::string*> paths, std::ostream& err);

// Writes one output file; false when it could not be written (and says why).
bool WriteFile(const std::string& path, const std::string& contents, std::ostream& err);

// Writes a rendered PNG, or says why the renderer (of what, e.g. "the charts") made none.
bool WritePng(const std::string& path, const std::string& renderProblem, const std::string& png,
              const char* what, std::ostream& err);
