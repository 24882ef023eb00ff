#pragma once
// The lines that tell a user that a finished run was not clean: stale, kiss-o'-death and
// invalid replies, per server that had any.
#include <string>
#include <vector>

#include "reply_quality.h"

// "Stale replies from the test server: 12 of 2499", then "KoD replies from the reference
// server: 5 (RATE)", then "Invalid replies from the test server: 3 of 2499 (LI 3, stratum
// 16)": stale lines before KoD lines before invalid ones, the reference before the test
// server. None for a clean run.
std::vector<std::string> ReplyWarningLines(const TReplyQuality& quality, int storedCalls);
