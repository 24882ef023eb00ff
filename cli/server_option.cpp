#include "server_option.h"

#include <string>

#include "server_argument.h"

CLI::Validator ServerForm(std::optional<int>& port) {
  return CLI::Validator(
      [&port](std::string& text) {
        const std::optional<TServerArgument> server = ParseServerArgument(text);
        if (!server) return std::string("expected ") + ServerArgumentForms;
        text = server->Host;
        port = server->Port;
        return std::string();
      },
      "SERVER");
}

void AddPortOption(CLI::App& command, int& port) {
  command.add_option("--port", port, "UDP port of a server given without one")
      ->check(CLI::Range(1, 65535))
      ->capture_default_str();
}
