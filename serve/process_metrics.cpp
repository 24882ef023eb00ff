#include "process_metrics.h"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The fields of /proc/self/stat after the command name (which may hold spaces), from field 3.
std::vector<std::string> StatFields() {
  std::ifstream file("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(text.substr(close + 2));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// The machine's boot time in Unix seconds, from /proc/stat.
double BootTime() {
  std::ifstream file("/proc/stat");
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with("btime ")) return std::stod(line.substr(6));
  }
  return 0;
}

}  // namespace

void AddProcessMetrics(TMetricFamilies& families) {
  const std::vector<std::string> stat = StatFields();
  // Field n of the file is stat[n - 3]: utime 14, stime 15, starttime 22, vsize 23, rss 24.
  if (stat.size() >= 22) {
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    const double pageSize = static_cast<double>(sysconf(_SC_PAGESIZE));
    AddFamily(families, "process_cpu_seconds", TMetricType::Counter,
              "User and system CPU time spent, in seconds.")
        .Add((std::stod(stat[11]) + std::stod(stat[12])) / ticks);
    AddFamily(families, "process_start_time_seconds", TMetricType::Gauge,
              "Start time of the process since the Unix epoch, in seconds.")
        .Add(BootTime() + std::stod(stat[19]) / ticks);
    AddFamily(families, "process_virtual_memory_bytes", TMetricType::Gauge,
              "Virtual memory size, in bytes.")
        .Add(std::stod(stat[20]));
    AddFamily(families, "process_resident_memory_bytes", TMetricType::Gauge,
              "Resident memory size, in bytes.")
        .Add(std::stod(stat[21]) * pageSize);
  }
  std::error_code error;
  std::size_t fds = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++fds;
  }
  if (!error) {
    AddFamily(families, "process_open_fds", TMetricType::Gauge, "Number of open file descriptors.")
        .Add(static_cast<double>(fds));
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    AddFamily(families, "process_max_fds", TMetricType::Gauge,
              "Maximum number of open file descriptors.")
        .Add(static_cast<double>(limit.rlim_cur));
  }
}
