// ntpprobe-cli loads the NTS module only for a run that asks for NTS: a plain run works without
// it, and --nts without it, or with one of another interface version, is one line before any
// request. With the module beside it, a whole --nts run is sealed and authenticated.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli_process.h"
#include "ke_records.h"
#include "ntp_responder.h"
#include "ntpprobe_version.h"
#include "nts_ke_responder.h"
#include "nts_module_interface.h"
#include "nts_server_codec.h"

using namespace nts;
namespace fs = std::filesystem;

namespace {

const std::string MissingLine =
    "NTS needs the NTS module " NTS_MODULE_FILE ", which the package ntpprobe-cli installs";

std::vector<std::string> ShortRun(const std::string& command, const TNtpResponder& server,
                                  std::vector<std::string> more) {
  std::vector<std::string> args{
      command, "127.0.0.1", "127.0.0.1", "--port", std::to_string(server.Port()), "--calls", "20"};
  if (command == "run") args.push_back("--quiet");
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The program alone in a folder of its own, with module (if any) beside it under the NTS
// module's name.
struct TProgramCopy {
  explicit TProgramCopy(const char* module = nullptr) {
    fs::copy_file(NTPPROBE_CLI_PATH, Program);
    if (module) fs::copy_file(module, Folder / NTS_MODULE_FILE);
  }
  TTempFolder Folder;
  fs::path Program = Folder / "ntpprobe-cli";
};

}  // namespace

TEST(CliNtsModule, WithoutTheModuleAPlainRunWorksAndNtsIsOneLineBeforeAnyRequest) {
  TNtpResponder server("127.0.0.1");
  const TProgramCopy copy;
  const TCliOutcome plain = RunCliProgram(copy.Program.string(), ShortRun("run", server, {}));
  EXPECT_EQ(plain.ExitCode, 0) << plain.Err;
  EXPECT_NE(plain.Out.find("Reference server 127.0.0.1 version: "), std::string::npos);
  server.ClearRequests();

  const struct {
    std::string Command;
    std::string Option;
    std::string Out;
    std::string Err;
  } cases[] = {
      {"run", "--nts", "", MissingLine + "\n"},
      {"run", "--nts-reference", "", MissingLine + "\n"},
      {"check", "--nts", "NTPPROBE CRITICAL - " + MissingLine + "\n", ""},
  };
  for (const auto& c : cases) {
    const TCliOutcome outcome =
        RunCliProgram(copy.Program.string(), ShortRun(c.Command, server, {c.Option}));
    EXPECT_EQ(outcome.ExitCode, 2) << c.Command << " " << c.Option;
    EXPECT_EQ(outcome.Out, c.Out) << c.Command << " " << c.Option;
    EXPECT_EQ(outcome.Err, c.Err) << c.Command << " " << c.Option;
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(CliNtsModule, AModuleOfAnotherInterfaceVersionOrNoneAtAllIsRefusedInOneLine) {
  TNtpResponder server("127.0.0.1");
  const struct {
    const char* Module;
    std::string Err;  // after the module's path
  } cases[] = {
      {FAKE_NTS_MODULE_NEXT,
       " has interface version " + std::to_string(NtsModuleInterfaceVersion + 1) + ", not " +
           std::to_string(NtsModuleInterfaceVersion) +
           ": install the package ntpprobe-cli of version " + NtpprobeVersion + " again\n"},
      {FAKE_CHARTS_MODULE_UNVERSIONED, " is not one\n"},
  };
  for (const auto& c : cases) {
    const TProgramCopy copy(c.Module);
    const std::string path = (copy.Folder / NTS_MODULE_FILE).string();
    const TCliOutcome outcome =
        RunCliProgram(copy.Program.string(), ShortRun("run", server, {"--nts"}));
    EXPECT_EQ(outcome.ExitCode, 2) << c.Module;
    const std::string prefix = c.Module == std::string(FAKE_NTS_MODULE_NEXT)
                                   ? "The NTS module "
                                   : "Cannot load the NTS module: ";
    EXPECT_EQ(outcome.Err, prefix + path + c.Err);
    EXPECT_EQ(outcome.Out, "");
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

// The module beside the program: a key exchange, then every request sealed and every reply
// authenticated, through the module's functions.
TEST(CliNtsModule, AWholeNtsRunGoesThroughTheModule) {
  static const TTestAuthority authority;
  const TTempFile caFile(authority.CertificatePem());
  TNtpResponder reference("127.0.0.1");
  TNtpResponder ntsServer("127.0.0.1");
  std::vector<TKeRecordPlan> records = GoodKeRecords();
  records.insert(records.end() - 1, {true,
                                     RecordNtpPort,
                                     {static_cast<std::uint8_t>(ntsServer.Port() >> 8),
                                      static_cast<std::uint8_t>(ntsServer.Port() & 0xFF)}});
  TNtsKeResponder ke("127.0.0.1",
                     {.Certificate = authority.Issue({}), .Response = KeResponse(records)});
  ntsServer.SetNtpRule([&ke](const TReceivedRequest& request) {
    return TResponderAction{{}, {BuildNtsReply(request.Bytes, ke.ExportedKeys().back())}};
  });

  const TCliOutcome outcome = RunCliProcess(ShortRun(
      "run", reference,
      {"--nts", "--nts-ke-port", std::to_string(ke.Port()), "--nts-ca", caFile.Path(), "--json"}));
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  const nlohmann::json json = nlohmann::json::parse(outcome.Out);
  const nlohmann::json& nts = json["server"]["nts"];
  EXPECT_EQ(nts["ntp_port"], ntsServer.Port());
  EXPECT_EQ(nts["cookies_used"], 20);
  // A busy machine may read a reply after its call's wait: that call is stale, and the reply
  // is dropped as one for no pending request.
  const int stale = json["stale_replies"]["server"];
  EXPECT_GT(nts["authentic_replies"].get<int>(), 0);
  // (the stale count is of the stored calls, which leave out the warm-up call)
  EXPECT_GE(nts["authentic_replies"].get<int>() + stale, 19);
  EXPECT_LE(nts["authentic_replies"].get<int>(), 20);
  EXPECT_LE(nts["auth_failures"].get<int>(), stale);
  EXPECT_EQ(nts["certificate"]["subject"], "CN=ntpprobe test server");
}
