#pragma once
// The lines that tell a user that a finished run was not clean: stale replies and
// kiss-o'-death replies, per server that had any.
#include <string>
#include <vector>

#include "reply_quality.h"

// "Stale replies from the test server: 12 of 2499", then "KoD replies from the reference
// server: 5 (RATE)": stale lines before KoD lines, the reference before the test server.
// None for a clean run.
std::vector<std::string> ReplyWarningLines(const TReplyQuality& quality, int storedCalls);
