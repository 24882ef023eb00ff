#pragma once
// How errors read, written once for every front end: the socket error's message, the text
// of the window's error box (and the command line's copy of it), and the one-line form that
// names the server that failed.
#include <string>

class ESocketError;

// "Socket Error # N", CR LF, the text (which may be empty).
std::string SocketErrorMessage(int errorCode, const std::string& text);

// CR LF and a lone CR as one line break ("\n") each.
std::string WithLineBreaks(const std::string& text);

// An exception's message as the error box shows it: with line breaks as above, and a full
// stop appended when the code of its last character is greater than that of the full stop.
std::string ErrorBoxText(const std::string& message);

// The error box's text on one line, after the server that failed when it is known (its host
// made printable): "test server 127.0.0.9: Socket Error # 10054 Connection reset by peer."
std::string ErrorLine(const ESocketError& error);
