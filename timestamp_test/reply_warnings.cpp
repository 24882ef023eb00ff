#include "reply_warnings.h"

std::vector<std::string> ReplyWarningLines(const TReplyQuality& quality, int storedCalls) {
  const struct {
    const char* Name;
    const TReplyCounts& Counts;
  } servers[] = {{"reference server", quality.Reference}, {"test server", quality.Server}};
  std::vector<std::string> lines;
  for (const auto& server : servers) {
    if (server.Counts.Stale == 0) continue;
    lines.push_back("Stale replies from the " + std::string(server.Name) + ": " +
                    std::to_string(server.Counts.Stale) + " of " + std::to_string(storedCalls));
  }
  for (const auto& server : servers) {
    if (server.Counts.KissOfDeath == 0) continue;
    lines.push_back("KoD replies from the " + std::string(server.Name) + ": " +
                    std::to_string(server.Counts.KissOfDeath) + KissCodeList(server.Counts));
  }
  for (const auto& server : servers) {
    if (server.Counts.Invalid == 0) continue;
    lines.push_back("Invalid replies from the " + std::string(server.Name) + ": " +
                    std::to_string(server.Counts.Invalid) + " of " + std::to_string(storedCalls) +
                    InvalidReasonList(server.Counts));
  }
  return lines;
}
