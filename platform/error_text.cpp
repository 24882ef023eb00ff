#include "error_text.h"

#include <algorithm>

#include "printable_text.h"
#include "udp_client.h"

std::string SocketErrorMessage(int errorCode, const std::string& text) {
  return "Socket Error # " + std::to_string(errorCode) + "\r\n" + text;
}

std::string WithLineBreaks(const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
    } else if (i + 1 == text.size() || text[i + 1] != '\n') {
      lines += '\n';
    }
  }
  return lines;
}

std::string ErrorBoxText(const std::string& message) {
  std::string text = WithLineBreaks(message);
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') text += '.';
  return text;
}

std::string ErrorLine(const ESocketError& error) {
  std::string line = ErrorBoxText(error.what());
  std::replace(line.begin(), line.end(), '\n', ' ');
  if (!line.empty() && line.back() == ' ') line.pop_back();
  if (error.Server().empty()) return line;
  // The host comes from outside (a user, a script): never a control character on a terminal.
  return error.Server() + " " + PrintableText(error.Host()) + ": " + line;
}
