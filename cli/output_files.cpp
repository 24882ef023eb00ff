#include "output_files.h"

#include <ostream>

#include "commands.h"
#include "output_file.h"
#include "printable_text.h"

namespace {

void ReportUnwritable(const std::string& path, const std::string& reason, std::ostream& err) {
  err << ErrorMessagePrefix << "cannot write " << PrintableText(path) << ": " << reason << '\n';
}

}  // namespace

bool OutputFilesWritable(std::initializer_list<const std::string*> paths, std::ostream& err) {
  for (const std::string* path : paths) {
    if (path->empty()) continue;
    if (const std::string problem = OutputFileProblem(*path); !problem.empty()) {
      ReportUnwritable(*path, problem, err);
      return false;
    }
  }
  return true;
}

bool WriteFile(const std::string& path, const std::string& contents, std::ostream& err) {
  const std::string problem = WriteOutputFile(path, contents);
  if (!problem.empty()) ReportUnwritable(path, problem, err);
  return problem.empty();
}

bool WritePng(const std::string& path, const std::string& renderProblem, const std::string& png,
              const char* what, std::ostream& err) {
  if (!renderProblem.empty()) {
    err << ErrorMessagePrefix << "cannot draw " << what << ": " << renderProblem << '\n';
    return false;
  }
  return WriteFile(path, png, err);
}
