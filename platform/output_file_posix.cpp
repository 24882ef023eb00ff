#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "output_file.h"

namespace {

std::string Problem(int error) {
  return std::strerror(error);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a write to path lands and how it is made.
struct TDestination {
  std::string Target;   // path, through its symbolic links
  bool Direct = false;  // no regular file: written in place
  int Stream = -1;      // one of the process's open files (/dev/stdout): written to as it is
  bool Exists = false;
  mode_t Mode = 0;  // an existing file's permissions, which the new file takes over
};

// N of /dev/fd/N or /proc/self/fd/N (where /dev/stdout leads), else -1.
int StreamNumber(const std::string& path) {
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

// Follows the symbolic links of path's last part; 0 or the error number.
int Examine(const std::string& path, TDestination& destination) {
  std::string target = path;
  for (int links = 0;; ++links) {
    // One of the process's open files (/dev/stdout): written through its own descriptor, so
    // that what the program writes to that stream afterwards follows instead of overwriting.
    if (const int stream = StreamNumber(target); stream >= 0) {
      const int flags = fcntl(stream, F_GETFL);
      if (flags < 0) return errno;
      if ((flags & O_ACCMODE) == O_RDONLY) return EBADF;
      destination.Stream = stream;
      return 0;
    }
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    if (links == 40) return ELOOP;
    std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t length = readlink(target.c_str(), link.data(), link.size());
    if (length < 0) return errno;
    const std::string to(link.data(), static_cast<std::size_t>(length));
    target = to.starts_with('/') ? to : FolderOf(target) + "/" + to;
  }
  destination.Target = target;
  struct stat info {};
  if (stat(target.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  destination.Direct = !S_ISREG(info.st_mode);
  destination.Exists = true;
  destination.Mode = info.st_mode & 07777;
  // A file that may not be written is not replaced either.
  return access(target.c_str(), W_OK) == 0 ? 0 : errno;
}

// A new file beside the target, created with the permissions a new file gets (umask); -1
// with errno set when the folder takes none.
int OpenNewFileBeside(const std::string& target, std::string& name) {
  static unsigned count = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = FolderOf(target) + "/.ntpprobe-" + std::to_string(getpid()) + "-" +
           std::to_string(count++) + ".tmp";
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
  const int file = OpenNewFileBeside(destination.Target, name);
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
    const int file = open(destination.Target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (file < 0) return Problem(errno);
    const bool written = WriteAll(file, contents);
    const int error = errno;
    close(file);
    return written ? std::string() : Problem(error);
  }

  std::string name;
  const int file = OpenNewFileBeside(destination.Target, name);
  if (file < 0) return Problem(errno);
  bool done = (!destination.Exists || fchmod(file, destination.Mode) == 0) &&
              WriteAll(file, contents) && fsync(file) == 0;
  int error = errno;
  if (close(file) != 0 && done) {
    done = false;
    error = errno;
  }
  if (done && rename(name.c_str(), destination.Target.c_str()) != 0) {
    done = false;
    error = errno;
  }
  if (!done) {
    unlink(name.c_str());
    return Problem(error);
  }
  return {};
}
