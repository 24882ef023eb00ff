#include "text_output.h"

std::string ErrorBoxText(const std::string& message) {
  std::string text;
  text.reserve(message.size() + 1);
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (message[i] != '\r') {
      text += message[i];
    } else if (i + 1 == message.size() || message[i + 1] != '\n') {
      text += '\n';
    }
  }
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') text += '.';
  return text;
}
