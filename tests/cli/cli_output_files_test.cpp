// The real ntpprobe-cli's output files (--csv, --png): a destination that cannot be written
// is found before the first request; a file is written whole or not at all, before the
// report goes to stdout, under the name given byte for byte; and a chart renderer module of
// another interface version is refused before the run.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_process.h"
#include "csv_report.h"
#include "ntp_responder.h"
#include "ntpprobe_version.h"
#include "png_renderer_interface.h"

#ifdef NTPPROBE_TEST_PNG_WITH_QT
#include <QImage>
#endif

namespace fs = std::filesystem;

namespace {

// A short run against one responder that plays both servers.
std::vector<std::string> ShortRun(const TNtpResponder& server, std::vector<std::string> more) {
  std::vector<std::string> args{
      "run",     "127.0.0.1", "127.0.0.1", "--port", std::to_string(server.Port()),
      "--calls", "20",        "--quiet"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

void WriteFile(const fs::path& file, const std::string& contents) {
  std::ofstream(file, std::ios::binary) << contents;
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsWholeCsv(const fs::path& file) {
  std::istringstream lines(ReadWholeFile(file));
  std::string first;
  std::getline(lines, first);
  int rows = 0;
  for (std::string line; std::getline(lines, line);) ++rows;
  return first == CsvHeader && rows == 2500;
}

// The output options this build can draw: --png only with the chart renderer.
std::vector<std::string> OutputOptions() {
#ifdef NTPPROBE_TEST_PNG_WITH_QT
  return {"--csv", "--png"};
#else
  return {"--csv"};
#endif
}

TEST(CliOutputFiles, DestinationThatCannotBeWrittenIsFoundBeforeTheFirstRequest) {
  TNtpResponder server("127.0.0.1");
  TTempFolder folder;
  WriteFile(folder / "file", "a file, not a folder");
  fs::create_directory(folder / "folder");
  const struct {
    fs::path Path;
    std::string Reason;
  } cases[] = {
      {folder / "missing" / "out", "No such file or directory"},
      {folder / "folder", "Is a directory"},
      {folder / "file" / "out", "Not a directory"},
  };
  for (const std::string& option : OutputOptions()) {
    for (const auto& c : cases) {
      server.ClearRequests();
      const TCliOutcome outcome = RunCliProcess(ShortRun(server, {option, c.Path.string()}));
      EXPECT_EQ(outcome.ExitCode, 1) << option << " " << c.Path;
      EXPECT_EQ(outcome.Err,
                "ntpprobe-cli: cannot write " + c.Path.string() + ": " + c.Reason + "\n");
      EXPECT_EQ(outcome.Out, "");
      EXPECT_EQ(server.RequestCount(), 0u) << option << " " << c.Path;
    }
  }
  EXPECT_EQ(FolderNames(folder / "folder"), std::vector<std::string>{});
}

TEST(CliOutputFiles, AFailedWriteLeavesThePreviousFileAndNoOther) {
  TNtpResponder server("127.0.0.1");
  TTempFolder folder;
  std::vector<std::string> args;
  for (const std::string& option : OutputOptions()) {
    const fs::path file = folder / ("out" + option.substr(1));
    WriteFile(file, "the previous " + option);
    args.insert(args.end(), {option, file.string()});
  }
  // Files larger than 8 KB cannot be written (as on a full disk): the CSV of 2500 rows and
  // the PNG image are larger; the plain report to stdout is not.
  const TCliOutcome outcome =
      RunCliProgram(NTPPROBE_CLI_PATH, ShortRun(server, args), TStderrKind::File, [] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &limit);
      });
  EXPECT_EQ(outcome.ExitCode, 1) << outcome.Err;
  EXPECT_NE(outcome.Out.find("Exact values"), std::string::npos) << outcome.Out;
  std::string expectedErr;
  std::vector<std::string> expectedNames;
  for (const std::string& option : OutputOptions()) {
    const std::string name = "out" + option.substr(1);
    expectedErr += "ntpprobe-cli: cannot write " + (folder / name).string() + ": File too large\n";
    expectedNames.push_back(name);
    EXPECT_EQ(ReadWholeFile(folder / name), "the previous " + option);
  }
  EXPECT_EQ(outcome.Err, expectedErr);
  EXPECT_EQ(FolderNames(folder.Folder()), expectedNames);
}

TEST(CliOutputFiles, FilesAreWrittenBeforeTheReportUnderTheirNamesByteForByte) {
  const struct {
    const char* Stdout;
    std::function<void()> Prepare;
    int ExitCode;
    std::string Err;
  } cases[] = {
      // As after `| head -c 20`: the reader is gone before the report comes.
      {"a pipe without reader",
       [] {
         int ends[2];
         if (pipe(ends) != 0) _exit(126);
         close(ends[0]);
         dup2(ends[1], STDOUT_FILENO);
       },
       1, "ntpprobe-cli: the output could not be written to stdout\n"},
      // As after `>&-`.
      {"closed", [] { close(STDOUT_FILENO); }, 0, ""},
  };
  for (const auto& c : cases) {
    TNtpResponder server("127.0.0.1");
    TTempFolder folder;
    // Names that are no UTF-8, as a file system takes them.
    const fs::path csv = folder / "\xFF\xFE.csv";
    const fs::path png = folder / "\xFF\xFE.png";
    std::vector<std::string> args{"--json", "--csv", csv.string()};
#ifdef NTPPROBE_TEST_PNG_WITH_QT
    args.insert(args.end(), {"--png", png.string()});
#endif
    const TCliOutcome outcome =
        RunCliProgram(NTPPROBE_CLI_PATH, ShortRun(server, args), TStderrKind::File, c.Prepare);
    EXPECT_EQ(outcome.ExitCode, c.ExitCode) << c.Stdout << ": " << outcome.Err;
    EXPECT_EQ(outcome.Err, c.Err) << c.Stdout;
    EXPECT_TRUE(IsWholeCsv(csv)) << c.Stdout;
#ifdef NTPPROBE_TEST_PNG_WITH_QT
    const std::string pngBytes = ReadWholeFile(png);
    QImage image;
    EXPECT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(pngBytes.data()),
                                   static_cast<int>(pngBytes.size()), "PNG"))
        << c.Stdout;
    EXPECT_EQ(FolderNames(folder.Folder()),
              (std::vector<std::string>{"\xFF\xFE.csv", "\xFF\xFE.png"}));
#else
    EXPECT_EQ(FolderNames(folder.Folder()), std::vector<std::string>{"\xFF\xFE.csv"});
#endif
  }
}

// A symbolic link planted at the name (as in a folder that others may write to) is replaced,
// never followed: the file it leads to stays as it was, and the name it dangles to is not made.
TEST(CliOutputFiles, ALinkAtTheNameIsReplacedNotFollowed) {
  for (const bool dangling : {false, true}) {
    TNtpResponder server("127.0.0.1");
    TTempFolder folder;
    fs::create_directory(folder / "elsewhere");
    std::vector<std::string> args;
    std::vector<std::string> names;
    for (const std::string& option : OutputOptions()) {
      const std::string name = "out" + option.substr(1);
      const fs::path target = folder / "elsewhere" / name;
      if (!dangling) WriteFile(target, "the file the link leads to");
      fs::create_symlink(target, folder / name);
      args.insert(args.end(), {option, (folder / name).string()});
      names.push_back(name);
    }
    const TCliOutcome outcome = RunCliProcess(ShortRun(server, args));
    EXPECT_EQ(outcome.ExitCode, 0) << outcome.Err;
    for (const std::string& name : names) {
      EXPECT_FALSE(fs::is_symlink(folder / name)) << name;
      EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
      if (dangling) {
        EXPECT_FALSE(fs::exists(folder / "elsewhere" / name)) << name;
      } else {
        EXPECT_EQ(ReadWholeFile(folder / "elsewhere" / name), "the file the link leads to");
      }
    }
    EXPECT_TRUE(IsWholeCsv(folder / "out-csv")) << dangling;
    std::vector<std::string> expected = names;
    expected.push_back("elsewhere");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(folder.Folder()), expected);
  }
}

}  // namespace

TEST(CliOutputFiles, CsvToStdoutComesBeforeTheReport) {
  TNtpResponder server("127.0.0.1");
  const TCliOutcome outcome = RunCliProcess(ShortRun(server, {"--csv", "/dev/stdout"}));
  EXPECT_EQ(outcome.ExitCode, 0) << outcome.Err;
  const std::size_t report = outcome.Out.find("Reference server 127.0.0.1 version: ");
  ASSERT_NE(report, std::string::npos) << outcome.Out;
  std::istringstream csv(outcome.Out.substr(0, report));
  std::string header;
  std::getline(csv, header);
  EXPECT_EQ(header, CsvHeader);
  EXPECT_EQ(std::count(outcome.Out.begin(), outcome.Out.begin() + report, '\n'), 2501);
}

// A copy of the program with a chart renderer module of another interface version beside
// it: --png of run and of load is refused in one line before any request.
TEST(CliOutputFiles, ChartRendererOfAnotherInterfaceVersionIsRefusedBeforeTheRun) {
  const struct {
    const char* Module;
    std::string Version;
  } cases[] = {
      {FAKE_CHARTS_MODULE_NEXT, std::to_string(ChartsInterfaceVersion + 1)},
      {FAKE_CHARTS_MODULE_UNVERSIONED, "1"},
  };
  for (const auto& c : cases) {
    for (const bool load : {false, true}) {
      TNtpResponder server("127.0.0.1");
      TTempFolder folder;
      const fs::path program = folder / "ntpprobe-cli";
      fs::copy_file(NTPPROBE_CLI_PATH, program);
      fs::copy_file(c.Module, folder / CHARTS_MODULE_FILE);
      const std::string png = (folder / "x.png").string();
      const std::vector<std::string> args =
          load ? std::vector<std::string>{"load",    "127.0.0.1:" + std::to_string(server.Port()),
                                          "--rates", "1000:1000",
                                          "--step",  "0.2",
                                          "--png",   png}
               : ShortRun(server, {"--png", png});
      const TCliOutcome outcome = RunCliProgram(program.string(), args);
      SCOPED_TRACE(args[0]);
      EXPECT_EQ(outcome.ExitCode, 2) << c.Module;
      EXPECT_EQ(outcome.Err, "The chart renderer " + (folder / CHARTS_MODULE_FILE).string() +
                                 " has interface version " + c.Version + ", not " +
                                 std::to_string(ChartsInterfaceVersion) +
                                 ": install the package ntpprobe of this ntpprobe-cli's version, " +
                                 NtpprobeVersion + "\n");
      EXPECT_EQ(outcome.Out, "");
      EXPECT_EQ(server.RequestCount(), 0u) << c.Module;
      EXPECT_FALSE(fs::exists(folder / "x.png"));
    }
  }
}

namespace {

// --metrics of run and check: checked before the first request like --csv, written after a
// failed run too (its probe failed), and in place of the previous file with no other left.
TEST(CliOutputFiles, MetricsFileOfRunAndCheck) {
  TNtpResponder server("127.0.0.1");
  TTempFolder folder;
  const std::string missing = (folder / "missing" / "ntpprobe.prom").string();
  const TCliOutcome runRefused = RunCliProcess(ShortRun(server, {"--metrics", missing}));
  EXPECT_EQ(runRefused.ExitCode, 1);
  EXPECT_EQ(runRefused.Err,
            "ntpprobe-cli: cannot write " + missing + ": No such file or directory\n");
  const std::vector<std::string> check{
      "check", "127.0.0.1", "127.0.0.1", "--port", std::to_string(server.Port()), "--calls", "20"};
  std::vector<std::string> args = check;
  args.insert(args.end(), {"--metrics", missing});
  const TCliOutcome checkRefused = RunCliProcess(args);
  EXPECT_EQ(checkRefused.ExitCode, 3);
  EXPECT_EQ(checkRefused.Out,
            "NTPPROBE UNKNOWN - cannot write " + missing + ": No such file or directory\n");
  EXPECT_EQ(server.RequestCount(), 0u);

  const fs::path file = folder / "ntpprobe.prom";
  WriteFile(file, "ntpprobe_probe_success 1\n");
  const TCliOutcome failed =
      RunCliProcess({"run", "127.0.0.1", "127.0.0.1:" + std::to_string(ClosedUdpPort()), "--port",
                     std::to_string(server.Port()), "--quiet", "--metrics", file.string()});
  EXPECT_EQ(failed.ExitCode, 1);
  std::string metrics = ReadWholeFile(file);
  EXPECT_NE(metrics.find("\nntpprobe_probe_success 0\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("\nntpprobe_calls 0\n"), std::string::npos) << metrics;

  args = check;
  args.insert(args.end(), {"--metrics", file.string()});
  const TCliOutcome checked = RunCliProcess(args);
  EXPECT_EQ(checked.ExitCode, 0) << checked.Out;
  metrics = ReadWholeFile(file);
  EXPECT_NE(metrics.find("\nntpprobe_probe_success 1\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("\nntpprobe_calls 20\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("\nntpprobe_paired_calls 19\n"), std::string::npos) << metrics;
  EXPECT_EQ(FolderNames(folder.Folder()), std::vector<std::string>{"ntpprobe.prom"});
}

}  // namespace
