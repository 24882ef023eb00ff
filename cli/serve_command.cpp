#include "serve_command.h"

#include <pthread.h>
#include <csignal>
#include <memory>

#include "commands.h"
#include "exporter_config.h"
#include "exporter_service.h"
#include "http_server.h"
#include "printable_text.h"

namespace {

int CheckConfig(const std::string& path, std::ostream& out, std::ostream& err) {
  try {
    const TExporterConfig config = LoadExporterConfig(path);
    out << PrintableText(path) << ": valid, " << config.Modules.size()
        << (config.Modules.size() == 1 ? " module\n" : " modules\n");
    return ExitSuccess;
  } catch (const EExporterConfig& e) {
    err << ErrorMessagePrefix << PrintableText(path) << ": " << e.what() << '\n';
    return ExitRuntimeError;
  }
}

}  // namespace

int ServeInProcess(const TServeOptions& options, std::ostream& out, std::ostream& err) {
  if (!options.CheckConfigPath.empty()) return CheckConfig(options.CheckConfigPath, out, err);
  TServeSettings settings;
  settings.ConfigPath = options.ConfigPath;
  settings.MaxConcurrentProbes = options.MaxConcurrentProbes;
  TListenAddress listen;
  try {
    for (const std::string& entry : options.AllowTargets) settings.AllowedTargets.Add(entry);
    listen = ParseListenAddress(options.Listen.empty() ? "127.0.0.1" : options.Listen);
  } catch (const std::invalid_argument& e) {
    err << ErrorMessagePrefix << e.what() << '\n';
    return ExitBadUsage;
  }
  TExporterConfig config = DefaultExporterConfig();
  if (!options.ConfigPath.empty()) {
    try {
      config = LoadExporterConfig(options.ConfigPath);
    } catch (const EExporterConfig& e) {
      err << ErrorMessagePrefix << PrintableText(options.ConfigPath) << ": " << e.what() << '\n';
      return ExitRuntimeError;
    }
  }
  // The signals are taken by sigwait below: blocked before any thread starts, so that every
  // thread inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&signals, signal);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  TExporterService service(std::move(settings), std::move(config), err);
  std::unique_ptr<THttpServer> server;
  try {
    server = std::make_unique<THttpServer>(listen, service);
  } catch (const std::runtime_error& e) {
    err << ErrorMessagePrefix << e.what() << '\n';
    return ExitRuntimeError;
  }
  const std::string shown =
      listen.Host.find(':') != std::string::npos ? "[" + listen.Host + "]" : listen.Host;
  service.LogLine("level=info msg=\"listening\" address=" + shown + ":" +
                  std::to_string(server->Port()));
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    if (signal == SIGHUP) {
      service.Reload();
      continue;
    }
    break;
  }
  service.LogLine("level=info msg=\"stopping\"");
  service.StopProbes();
  server.reset();
  return ExitSuccess;
}
