#pragma once
// Exception messages as the command line shows them: laid out like the window's error box.
#include <string>

// The message as the window's error box shows it: CR LF (or a lone CR) as a line break, and a full
// stop appended when the last character's code is greater than that of the full stop.
std::string ErrorBoxText(const std::string& message);
