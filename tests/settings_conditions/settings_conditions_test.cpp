// The host fields' settings file under bad conditions. Each case starts the program (the
// real window, through settings_probe) in a process of its own with its own environment,
// reads what the fields loaded, types new texts, and ends it normally. The fields must start
// with their defaults (or the stored texts when they can be read), nothing may crash, a file
// that cannot be read is named in one line on stderr, and the exit writes the texts whenever
// the file can be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* DefaultHost = "127.0.0.1";

// One running copy of the program. As root, it runs without the rights to bypass file
// permissions, so that unreadable files and read-only folders are what they seem.
class TProbe {
 public:
  // stderrFile receives what the program writes on stderr.
  TProbe(const std::vector<std::string>& args,
         const std::map<std::string, std::optional<std::string>>& environment,
         const fs::path& stderrFile) {
    std::vector<std::string> argv;
    if (geteuid() == 0) {
      argv = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner", "--"};
    }
    argv.push_back(SETTINGS_PROBE);
    argv.insert(argv.end(), args.begin(), args.end());

    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      const auto equals = text.find('=');
      if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    merged["QT_QPA_PLATFORM"] = "offscreen";
    for (const auto& [name, value] : environment) {
      if (value) {
        merged[name] = *value;
      } else {
        merged.erase(name);
      }
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : merged) envText.push_back(name + "=" + value);

    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) std::abort();
    const int error = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (error < 0) std::abort();
    Pid = fork();
    if (Pid == 0) {
      dup2(input[0], 0);
      dup2(output[1], 1);
      dup2(error, 2);
      close(input[0]);
      close(input[1]);
      close(output[0]);
      close(output[1]);
      std::vector<char*> argp;
      for (auto& arg : argv) argp.push_back(arg.data());
      argp.push_back(nullptr);
      std::vector<char*> envp;
      for (auto& entry : envText) envp.push_back(entry.data());
      envp.push_back(nullptr);
      execve(argp[0], argp.data(), envp.data());
      _exit(127);
    }
    close(input[0]);
    close(output[1]);
    close(error);
    Input = input[1];
    Output = output[0];
  }

  ~TProbe() {
    if (Pid > 0 && !Reaped) {
      kill(Pid, SIGKILL);
      Wait();
    }
    if (Input >= 0) close(Input);
    close(Output);
  }

  // The two lines the program prints once its fields are loaded: {reference, server}.
  std::pair<std::string, std::string> Loaded() {
    std::string text;
    char byte;
    int lines = 0;
    while (lines < 2 && read(Output, &byte, 1) == 1) {
      text += byte;
      if (byte == '\n') ++lines;
    }
    std::istringstream stream(text);
    std::string reference;
    std::string server;
    std::getline(stream, reference);
    std::getline(stream, server);
    const auto value = [](const std::string& line, const std::string& name) {
      return line.rfind(name + "=", 0) == 0 ? line.substr(name.size() + 1) : "<" + line + ">";
    };
    return {value(reference, "ReferenceServer"), value(server, "ServerName")};
  }

  // Lets a copy started with "wait" go on to its exit.
  void Release() {
    [[maybe_unused]] const auto written = write(Input, "\n", 1);
    close(Input);
    Input = -1;
  }

  // The exit code, or 128 + the signal that ended it.
  int Wait() {
    int status = 0;
    waitpid(Pid, &status, 0);
    Reaped = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t Pid = -1;
  bool Reaped = false;
  int Input = -1;
  int Output = -1;
};

class SettingsConditions : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/ntpprobe-settings-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Root = folder;
    Home = Root / "home";
    Config = Root / "config";
    Runtime = Root / "runtime";
    fs::create_directories(Home);
    fs::create_directory(Runtime);
    fs::permissions(Runtime, fs::perms::owner_all);
    fs::create_directories(Config / "Velmarsh");
    File = Config / "Velmarsh" / "settings_probe.conf";
  }

  void TearDown() override {
    // Give every folder its rights back so that it can be removed.
    for (const auto& entry : fs::recursive_directory_iterator(Root)) {
      if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all);
    }
    fs::remove_all(Root);
  }

  std::map<std::string, std::optional<std::string>> Environment() const {
    // A runtime folder of its own keeps Qt's note about a missing one off stderr.
    return {{"HOME", Home.string()},
            {"XDG_CONFIG_HOME", Config.string()},
            {"XDG_RUNTIME_DIR", Runtime.string()}};
  }

  // A copy of the program whose stderr goes to a file of its own.
  TProbe Start(const std::vector<std::string>& args,
               const std::map<std::string, std::optional<std::string>>& environment) {
    LastStderr = Root / ("stderr-" + std::to_string(++Started));
    return TProbe(args, environment, LastStderr);
  }

  struct TStart {
    std::pair<std::string, std::string> Loaded;
    int ExitCode;
    std::string Err;
  };

  // Starts a copy, types reference and server into its fields, ends it; returns what it
  // loaded, its exit code and its stderr.
  TStart StartTypeAndExit(const std::map<std::string, std::optional<std::string>>& environment,
                          const std::string& reference = "ref.example",
                          const std::string& server = "srv.example") {
    TProbe probe = Start({reference, server}, environment);
    const auto loaded = probe.Loaded();
    const int exitCode = probe.Wait();
    return {loaded, exitCode, Contents(LastStderr)};
  }

  // What a fresh copy loads (it types nothing, so it writes back what it loaded); it must
  // find a file that it can read.
  std::pair<std::string, std::string> LoadedByNextStart(
      const std::map<std::string, std::optional<std::string>>& environment) {
    TProbe probe = Start({}, environment);
    const auto loaded = probe.Loaded();
    EXPECT_EQ(probe.Wait(), 0);
    EXPECT_EQ(Contents(LastStderr), "");
    return loaded;
  }

  // The one line that names a settings file that cannot be read.
  void ExpectOneLineNamingTheFile(const std::string& err) const {
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(File.string()), std::string::npos) << err;
  }

  static std::string Contents(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
  }

  static void WriteFile(const fs::path& file, const std::string& contents) {
    std::ofstream(file, std::ios::binary) << contents;
  }

  fs::path Root;
  fs::path Home;
  fs::path Config;
  fs::path Runtime;
  fs::path File;
  fs::path LastStderr;
  int Started = 0;
};

const std::pair<std::string, std::string> Defaults{DefaultHost, DefaultHost};
const std::pair<std::string, std::string> Typed{"ref.example", "srv.example"};
const std::string StoredFile = "[General]\nReferenceServer=stored.ref\nServerName=stored.srv\n";

TEST_F(SettingsConditions, UnreadableFileGivesDefaultsAndIsLeftAlone) {
  WriteFile(File, StoredFile);
  fs::permissions(File, fs::perms::none);

  const auto [loaded, exitCode, err] = StartTypeAndExit(Environment());

  EXPECT_EQ(loaded, Defaults);
  EXPECT_EQ(exitCode, 0);
  ExpectOneLineNamingTheFile(err);
  fs::permissions(File, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Contents(File), StoredFile);
}

TEST_F(SettingsConditions, DirectoryInPlaceOfTheFileGivesDefaults) {
  fs::create_directory(File);

  const auto [loaded, exitCode, err] = StartTypeAndExit(Environment());

  EXPECT_EQ(loaded, Defaults);
  EXPECT_EQ(exitCode, 0);
  ExpectOneLineNamingTheFile(err);
  EXPECT_TRUE(fs::is_directory(File));
}

TEST_F(SettingsConditions, GarbageGivesDefaultsAndIsReplacedAtExit) {
  std::mt19937 random(7);
  std::string garbage(4096, '\0');
  for (char& byte : garbage) byte = static_cast<char>(random());
  WriteFile(File, garbage);

  const auto [loaded, exitCode, err] = StartTypeAndExit(Environment());

  EXPECT_EQ(loaded, Defaults);
  EXPECT_EQ(exitCode, 0);
  ExpectOneLineNamingTheFile(err);
  EXPECT_EQ(LoadedByNextStart(Environment()), Typed);
}

TEST_F(SettingsConditions, ValuesOfAnotherTypeGiveDefaultsAndAreStoredAsTextsAtExit) {
  // A number and a list, as QSettings writes them.
  WriteFile(File, R"([General]
ReferenceServer=@Variant(\0\0\0\x2\0\0\0{)
ServerName=a.example, b.example
)");

  const auto [loaded, exitCode, err] = StartTypeAndExit(Environment());

  EXPECT_EQ(loaded, Defaults);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(LoadedByNextStart(Environment()), Typed);
  EXPECT_NE(Contents(File).find("ServerName=srv.example\n"), std::string::npos);
}

TEST_F(SettingsConditions, DeeplyNestedVariantIsNeverDecoded) {
  // A list in a list, 80,000 deep, in the serialized form QSettings writes after @Variant(:
  // decoding it would take the stack down before the window appears, at every start.
  std::string nested;
  for (int level = 0; level < 80'000; ++level) nested += R"(\0\0\0\t\0\0\0\x1)";
  WriteFile(File, "[General]\nReferenceServer=@Variant(" + nested + ")\nServerName=kept.srv\n");

  const auto [loaded, exitCode, err] = StartTypeAndExit(Environment(), "ref.example", "kept.srv");

  EXPECT_EQ(loaded, (std::pair<std::string, std::string>{DefaultHost, "kept.srv"}));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(LoadedByNextStart(Environment()),
            (std::pair<std::string, std::string>{"ref.example", "kept.srv"}));
}

TEST_F(SettingsConditions, ReadOnlyFolderIsReadButNotWritten) {
  WriteFile(File, StoredFile);
  fs::permissions(File.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);

  const auto [loaded, exitCode, err] = StartTypeAndExit(Environment());

  EXPECT_EQ(loaded, (std::pair<std::string, std::string>{"stored.ref", "stored.srv"}));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(Contents(File), StoredFile);
}

TEST_F(SettingsConditions, ConfigHomeUnsetOrEmptyUsesTheHomeConfigFolder) {
  for (const std::optional<std::string>& configHome : {std::optional<std::string>{}, {""}}) {
    SCOPED_TRACE(configHome ? "XDG_CONFIG_HOME empty" : "XDG_CONFIG_HOME unset");
    auto environment = Environment();
    environment["XDG_CONFIG_HOME"] = configHome;
    fs::remove_all(Home / ".config");

    const auto [loaded, exitCode, err] = StartTypeAndExit(environment);

    EXPECT_EQ(loaded, Defaults);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(fs::exists(Home / ".config" / "Velmarsh" / "settings_probe.conf"));
    EXPECT_EQ(LoadedByNextStart(environment), Typed);
  }
}

TEST_F(SettingsConditions, ConfigHomeThatCannotExistGivesDefaultsAndWritesNothing) {
  auto environment = Environment();
  environment["XDG_CONFIG_HOME"] = "/dev/null/config";

  const auto [loaded, exitCode, err] = StartTypeAndExit(environment);

  EXPECT_EQ(loaded, Defaults);
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(fs::exists(Home / ".config"));
}

TEST_F(SettingsConditions, ConfigHomeNotYetThereIsCreatedAtExit) {
  auto environment = Environment();
  const fs::path missing = Root / "not" / "there";
  environment["XDG_CONFIG_HOME"] = missing.string();

  const auto [loaded, exitCode, err] = StartTypeAndExit(environment);

  EXPECT_EQ(loaded, Defaults);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(fs::exists(missing / "Velmarsh" / "settings_probe.conf"));
  EXPECT_EQ(LoadedByNextStart(environment), Typed);
}

TEST_F(SettingsConditions, OfTwoCopiesTheOneThatExitsLastWins) {
  for (const bool firstExitsLast : {true, false}) {
    TProbe first = Start({"first.ref", "first.srv", "wait"}, Environment());
    TProbe second = Start({"second.ref", "second.srv", "wait"}, Environment());
    first.Loaded();
    second.Loaded();
    TProbe& earlier = firstExitsLast ? second : first;
    TProbe& later = firstExitsLast ? first : second;
    earlier.Release();
    EXPECT_EQ(earlier.Wait(), 0);
    later.Release();
    EXPECT_EQ(later.Wait(), 0);

    const std::string winner = firstExitsLast ? "first" : "second";
    EXPECT_EQ(LoadedByNextStart(Environment()),
              (std::pair<std::string, std::string>{winner + ".ref", winner + ".srv"}));
  }
}

TEST_F(SettingsConditions, TwoCopiesExitingTogetherNeverLeaveAHalfWrittenFile) {
  // Long texts make each write take a while; a reader watches the file all along. Every
  // state it sees must hold whole values: each one the full text of one copy.
  const std::size_t length = 30'000;
  std::atomic<bool> done = false;
  std::vector<std::string> broken;
  std::thread reader([&] {
    while (!done) {
      const std::string contents = Contents(File);
      if (contents.empty()) continue;
      std::istringstream lines(contents);
      for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string value = line.substr(equals + 1);
        const bool whole =
            value.size() == length && value.find_first_not_of(value.front()) == std::string::npos;
        if (!whole && broken.size() < 5) broken.push_back(line.substr(0, 80));
      }
    }
  });
  for (int round = 0; round < 3; ++round) {
    TProbe first =
        Start({std::string(length, 'a'), std::string(length, 'b'), "wait"}, Environment());
    TProbe second =
        Start({std::string(length, 'c'), std::string(length, 'd'), "wait"}, Environment());
    first.Loaded();
    second.Loaded();
    first.Release();
    second.Release();
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);
  }
  done = true;
  reader.join();
  EXPECT_TRUE(broken.empty()) << broken.front();
}

}  // namespace
