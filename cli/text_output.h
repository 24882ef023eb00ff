#pragma once
// Text as the command line shows it: server-supplied text made safe for a terminal, and
// exception messages laid out like the window's error box.
#include <string>

// Replaces control characters (C0, DEL, C1) and invalid UTF-8 by U+FFFD, so that text from a
// server cannot drive the terminal.
std::string TerminalSafe(const std::string& text);

// The message as the window's error box shows it: CR LF (or a lone CR) as a line break, and a full
// stop appended when the last character's code is greater than that of the full stop.
std::string ErrorBoxText(const std::string& message);
