// A scrape's request as serve reads it: query parameters (any bytes, as the HTTP side decoded
// them), the Accept header and the scrape timeout header, and --allow-target entries. A
// request is either refused with one printable line or yields a target and module that are
// safe to log and to put in labels.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "probe_request.h"
#include "target_allow_list.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Printable(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// "name=value&name=value...": the query as parameters, bytes kept as they are.
std::vector<TQueryParameter> Parameters(const std::string& query) {
  std::vector<TQueryParameter> parameters;
  std::size_t start = 0;
  while (start <= query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string pair = query.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    parameters.push_back(
        {pair.substr(0, equals), equals == std::string::npos ? "" : pair.substr(equals + 1)});
    start = end + 1;
  }
  return parameters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The query, then (after a line break) the Accept header, then the scrape timeout.
  const std::size_t first = input.find('\n');
  const std::string query = input.substr(0, first);
  const std::string rest = first == std::string::npos ? "" : input.substr(first + 1);
  const std::size_t second = rest.find('\n');
  const std::string accept = rest.substr(0, second);
  const std::string timeout = second == std::string::npos ? "" : rest.substr(second + 1);

  try {
    const TProbeRequest request = ParseProbeRequest(Parameters(query));
    Check(!request.Host.empty() && Printable(request.Target) && Printable(request.Module));
    Check(request.Target.size() <= MaxTargetLength && request.Module.size() <= MaxModuleLength);
    Check(request.Host.find_first_of(" %\"\\[]") == std::string::npos);
    TTargetAllowList list;
    try {
      list.Add(accept);
      list.Allows(request.Host);
    } catch (const std::invalid_argument&) {
    }
  } catch (const EBadRequest& e) {
    Check(Printable(e.what()));
  }
  NegotiateFormat(accept);
  const double seconds = ProbeSecondsAllowed(10, &timeout);
  Check(seconds >= 0 && seconds <= 10);
  return 0;
}
