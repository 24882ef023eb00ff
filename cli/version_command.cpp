// ntpprobe-cli version: one server's version text (NTP mode 6).
#include <nlohmann/json.hpp>

#include "commands.h"
#include "error_text.h"
#include "printable_text.h"
#include "server_version.h"

int VersionCommand(const TVersionOptions& options, std::ostream& out, std::ostream& err,
                   const THostResolver& resolver) {
  using TJson = nlohmann::ordered_json;
  TUdpClient client(resolver);
  client.SetPort(options.Port);
  try {
    client.SetHost(options.Host);
    client.Connect();
    const std::string version = GetServerVersion(client);
    if (options.Json) {
      const TJson json = {{"host", options.Host}, {"port", options.Port}, {"version", version}};
      out << json.dump(-1, ' ', false, TJson::error_handler_t::replace) << '\n';
    } else {
      out << PrintableText(version) << '\n';
    }
  } catch (ESocketError& e) {
    e.NameServer("server", options.Host);
    err << ErrorMessagePrefix << ErrorLine(e) << '\n';
    return ExitRuntimeError;
  }
  return ExitSuccess;
}
