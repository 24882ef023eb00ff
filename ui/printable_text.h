#pragma once
// Text from a server as the window and the command line show it: one line of printable
// characters, so that it can neither drive a terminal, nor break a layout, nor reorder or hide
// what is shown around it.
#include <string>
#include <string_view>

// Replaces control characters (C0, DEL, C1: line breaks and tabs too), format characters
// (bidirectional controls, zero-width characters, ...) and invalid UTF-8 by U+FFFD, one for
// each such character or invalid byte.
std::string PrintableText(std::string_view text);
