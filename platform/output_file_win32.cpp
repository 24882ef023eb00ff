#include <windows.h>

#include <algorithm>

#include "output_file.h"
#include "socket_errors.h"

namespace {

std::string Problem(DWORD error) {
  return SystemSocketErrorText(static_cast<int>(error));
}

std::string FolderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/:");
  if (cut == std::string::npos) return ".";
  return path.substr(0, path[cut] == ':' ? cut + 1 : cut == 0 ? 1 : cut);
}

// Why path cannot be replaced, empty when it can.
std::string DestinationProblem(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? std::string() : Problem(error);
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "Is a directory";
  if (attributes & FILE_ATTRIBUTE_READONLY) return Problem(ERROR_ACCESS_DENIED);
  return {};
}

// A new, empty file beside path; false with the error in GetLastError.
bool CreateNewFileBeside(const std::string& path, std::string& name) {
  char buffer[MAX_PATH];
  if (GetTempFileNameA(FolderOf(path).c_str(), "ntp", 0, buffer) == 0) return false;
  name = buffer;
  return true;
}

bool WriteAll(HANDLE file, std::string_view contents) {
  while (!contents.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, contents.data(), chunk, &written, nullptr) || written == 0) return false;
    contents.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::string OutputFileProblem(const std::string& path) {
  if (std::string problem = DestinationProblem(path); !problem.empty()) return problem;
  std::string name;
  if (!CreateNewFileBeside(path, name)) return Problem(GetLastError());
  DeleteFileA(name.c_str());
  return {};
}

std::string WriteOutputFile(const std::string& path, std::string_view contents) {
  if (std::string problem = DestinationProblem(path); !problem.empty()) return problem;
  std::string name;
  if (!CreateNewFileBeside(path, name)) return Problem(GetLastError());
  const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  bool done = file != INVALID_HANDLE_VALUE && WriteAll(file, contents) && FlushFileBuffers(file);
  DWORD error = GetLastError();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (done && !MoveFileExA(name.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    done = false;
    error = GetLastError();
  }
  if (!done) {
    DeleteFileA(name.c_str());
    return Problem(error);
  }
  return {};
}
