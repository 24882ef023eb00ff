#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "output_file.h"
#include "system_error_text.h"

namespace {

std::string Problem(int error) {
  return SystemErrorText(error);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a write to path lands and how it is made.
struct TDestination {
  bool Direct = false;  // no regular file: written in place
  int Stream = -1;      // one of the process's open files (/dev/stdout): written to as it is
  bool Exists = false;  // a regular file, which keeps its permissions
  mode_t Mode = 0;
};

// N of /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N, else -1.
int StreamNumber(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(folder)) continue;
    const std::string_view digits = std::string_view(path).substr(folder.size());
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return -1;
    }
    return std::stoi(std::string(digits));
  }
  return -1;
}

// What is at path itself, its symbolic link never followed; 0 or the error number.
int Examine(const std::string& path, TDestination& destination) {
  // One of the process's open files: written through its own descriptor, so that what the
  // program writes to that stream afterwards follows instead of overwriting.
  if (const int stream = StreamNumber(path); stream >= 0) {
    const int flags = fcntl(stream, F_GETFL);
    if (flags < 0) return errno;
    if ((flags & O_ACCMODE) == O_RDONLY) return EBADF;
    destination.Stream = stream;
    return 0;
  }
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  // A symbolic link, wherever it leads, is replaced like a file that was not there.
  if (S_ISLNK(info.st_mode)) return 0;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  destination.Direct = !S_ISREG(info.st_mode);
  destination.Exists = true;
  destination.Mode = info.st_mode & 07777;
  // A file that may not be written is not replaced either.
  return access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

// A new file in path's folder as given, created with the permissions a new file gets (umask);
// never through a symbolic link planted under its name. -1 with errno set when the folder
// takes none.
int OpenNewFileBeside(const std::string& path, std::string& name) {
  static unsigned count = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = FolderOf(path) + "/.ntpprobe-" + std::to_string(getpid()) + "-" +
           std::to_string(count++) + ".tmp";
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file >= 0 || errno != EEXIST) return file;
  }
  return -1;
}

bool WriteAll(int file, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = write(file, contents.data(), contents.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::string OutputFileProblem(const std::string& path) {
  TDestination destination;
  if (const int error = Examine(path, destination)) return Problem(error);
  if (destination.Direct || destination.Stream >= 0) return {};
  std::string name;
  const int file = OpenNewFileBeside(path, name);
  if (file < 0) return Problem(errno);
  close(file);
  unlink(name.c_str());
  return {};
}

std::string WriteOutputFile(const std::string& path, std::string_view contents) {
  TDestination destination;
  if (const int error = Examine(path, destination)) return Problem(error);
  if (destination.Stream >= 0) {
    return WriteAll(destination.Stream, contents) ? std::string() : Problem(errno);
  }
  if (destination.Direct) {
    // O_NOFOLLOW: a link put in its place since is not followed either.
    const int file = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return Problem(errno);
    const bool written = WriteAll(file, contents);
    const int error = errno;
    close(file);
    return written ? std::string() : Problem(error);
  }

  std::string name;
  const int file = OpenNewFileBeside(path, name);
  if (file < 0) return Problem(errno);
  bool done = (!destination.Exists || fchmod(file, destination.Mode) == 0) &&
              WriteAll(file, contents) && fsync(file) == 0;
  int error = errno;
  if (close(file) != 0 && done) {
    done = false;
    error = errno;
  }
  // Takes the name's place, a symbolic link's too (rename never follows one).
  if (done && rename(name.c_str(), path.c_str()) != 0) {
    done = false;
    error = errno;
  }
  if (!done) {
    unlink(name.c_str());
    return Problem(error);
  }
  return {};
}
