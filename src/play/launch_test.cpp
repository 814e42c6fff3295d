/*
 * Checks the command line that game_arguments builds and how start_game runs it. Table tests
 * compare memory_options, memory_of and server_arguments with expected results. The CommandLine
 * fixture builds an install from a version fixture and a Fabric profile, then compares the whole
 * argument list, in order, for offline and Microsoft accounts, for events and for bare documents.
 * StartGame copies the program CORVIND_JAVA_STUB to the install's Java path. Each start then
 * writes its arguments and working folder to last-launch.log, where wait_for_log reads them back
 * and expected_log predicts them.
 */
#include "play/launch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/testing/temp_dir.h"
#include "game/test_fixtures.h"
#include "java_stub/stub_log.h"
#include "platform/platform.h"

namespace corvind::play {
namespace {

namespace fs = std::filesystem;
using corvind::testing::put_file;
using corvind::testing::slurp;
using net::Json;
using Args = std::vector<std::string>;

// Halving rounds down and the cap applies after it: 2049 gives 1024, 4095 gives 2047, 6144 gives
// min(3072, 2048) = 2048, and 1 gives an initial heap of 0.
TEST(MemoryOptions, InitialHeapIsHalfTheMaximumButAtMost2048) {
  const std::pair<std::uint32_t, Args> cases[] = {
      {4096, {"-Xmx4096M", "-Xms2048M"}}, {6144, {"-Xmx6144M", "-Xms2048M"}},
      {3000, {"-Xmx3000M", "-Xms1500M"}}, {2049, {"-Xmx2049M", "-Xms1024M"}},
      {4095, {"-Xmx4095M", "-Xms2047M"}}, {1, {"-Xmx1M", "-Xms0M"}},
  };
  for (const auto& [ram, want] : cases) EXPECT_EQ(memory_options(ram), want) << ram;

  // The fifth Event field is the memory; an empty one leaves the setting's value, just as no event
  // at all does.
  Event with_memory{"e", "E", {}, {}, 6144, {}, {}};
  Event without{"e", "E", {}, {}, {}, {}, {}};
  EXPECT_EQ(memory_of(with_memory, 4096), 6144u);
  EXPECT_EQ(memory_of(without, 3000), 3000u);
  EXPECT_EQ(memory_of(std::nullopt, 3000), 3000u);
}

TEST(ServerArguments, SplitAtTheLastColonWhenAValidPortFollows) {
  // These game arguments hold no quick play, so every case below takes the --server and --port
  // path.
  const Json plain = {{"arguments", {{"game", {"--username", "${auth_player_name}"}}}}};
  // A port is accepted when its text parses to a number up to 65535, and it is then passed on as
  // written, with any plus sign or leading zeros. The whole address becomes the server, with port
  // 25565, for 65536, 70000, a value past 64 bits, an empty port, a sign alone or doubled, a
  // minus, trailing letters or a leading space. The host may be empty, and only the last ':'
  // counts, so "[::1]:25565" splits after the bracket.
  const std::pair<std::string, Args> cases[] = {
      {"mc.example.net:25570", {"--server", "mc.example.net", "--port", "25570"}},
      {"mc.example.net", {"--server", "mc.example.net", "--port", "25565"}},
      {"mc.example.net:70000", {"--server", "mc.example.net:70000", "--port", "25565"}},
      {"[::1]:25565", {"--server", "[::1]", "--port", "25565"}},
      {"host:65535", {"--server", "host", "--port", "65535"}},
      {"host:65536", {"--server", "host:65536", "--port", "25565"}},
      {"host:+25570", {"--server", "host", "--port", "+25570"}},
      {"host:007", {"--server", "host", "--port", "007"}},
      {"host:00000000000000000000000080",
       {"--server", "host", "--port", "00000000000000000000000080"}},
      {"host:18446744073709551617", {"--server", "host:18446744073709551617", "--port", "25565"}},
      {":25570", {"--server", "", "--port", "25570"}},
      {"host:", {"--server", "host:", "--port", "25565"}},
      {"host:+", {"--server", "host:+", "--port", "25565"}},
      {"host:++1", {"--server", "host:++1", "--port", "25565"}},
      {"host:-1", {"--server", "host:-1", "--port", "25565"}},
      {"host:25a", {"--server", "host:25a", "--port", "25565"}},
      {"host: 25", {"--server", "host: 25", "--port", "25565"}},
  };
  for (const auto& [address, want] : cases)
    EXPECT_EQ(server_arguments(plain, address), want) << address;
  // A document with no arguments key at all also falls back to --server and --port.
  EXPECT_EQ(server_arguments(Json::object(), "host:1"), (Args{"--server", "host", "--port", "1"}));
}

// When quick play is known, the address goes as one argument with its port, and no default port is
// added when it has none.
TEST(ServerArguments, QuickPlayTakesTheWholeAddress) {
  const Json vanilla = game::testing::version_fixture("1.20.1");
  EXPECT_EQ(server_arguments(vanilla, "mc.example.net:25570"),
            (Args{"--quickPlayMultiplayer", "mc.example.net:25570"}));
  EXPECT_EQ(server_arguments(vanilla, "mc.example.net"),
            (Args{"--quickPlayMultiplayer", "mc.example.net"}));
}

// The profile Fabric's meta service gives for loader 0.16.13 on 1.20.1, less
// its libraries (the class path is the installation's).
Json fabric_profile() {
  // The JVM argument, with its inner and outer spaces, must reach the command line as one
  // untrimmed argument.
  return Json::parse(R"({
    "id": "fabric-loader-0.16.13-1.20.1", "inheritsFrom": "1.20.1",
    "releaseTime": "2025-04-12T00:00:00+0000", "time": "2025-04-12T00:00:00+0000",
    "type": "release", "mainClass": "net.fabricmc.loader.impl.launch.knot.KnotClient",
    "arguments": {"game": [], "jvm": ["-DFabricMcEmu= net.minecraft.client.main.Main "]},
    "libraries": []})");
}

struct CommandLine : ::testing::Test {
  corvind::testing::TempDir dir{"launch"};
  fs::path data = dir.root / "Corvind";
  fs::path game_dir = data / "game";
  // Fields in order: the Java program, the class path entries, the vanilla document and the Fabric
  // profile.
  game::GameInstall install{
      data / "runtime/java-runtime-gamma/bin/javaw.exe",
      {data / "libraries/net/fabricmc/fabric-loader/0.16.13/fabric-loader-0.16.13.jar",
       data / "libraries/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar",
       data / "versions/1.20.1/1.20.1.jar"},
      game::testing::version_fixture("1.20.1"),
      fabric_profile()};

  // Everything the command line holds for one player, in order.
  Args expected(const std::string& xmx, const std::string& xms, const std::string& name,
                const std::string& uuid, const std::string& token, const std::string& user_type,
                const std::string& launcher) const {
    const std::string natives = (data / "natives").string();
    // The class path is the install's entries, in order, joined with ';'.
    const std::string cp = install.classpath[0].string() + ";" + install.classpath[1].string() +
                           ";" + install.classpath[2].string();
    // Order: the two memory options, the fixed G1 flags and the launcher property, then the
    // vanilla JVM arguments with the natives folder and class path filled in, then the Fabric JVM
    // argument, the Fabric main class and the vanilla game arguments. The client id and xuid come
    // out as empty strings.
    return {
        xmx,
        xms,
        "-XX:+UseG1GC",
        "-XX:+ParallelRefProcEnabled",
        "-XX:MaxGCPauseMillis=50",
        "-XX:+UnlockExperimentalVMOptions",
        "-XX:G1NewSizePercent=30",
        "-XX:G1ReservePercent=20",
        "-XX:G1HeapRegionSize=16M",
        "-XX:+UseStringDeduplication",
        "-Dcorvind.launcher=" + launcher,
        "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump",
        "-Djava.library.path=" + natives,
        "-Djna.tmpdir=" + natives,
        "-Dorg.lwjgl.system.SharedLibraryExtractPath=" + natives,
        "-Dio.netty.native.workdir=" + natives,
        "-Dminecraft.launcher.brand=CorvindLauncher",
        "-Dminecraft.launcher.version=0.0.4",
        "-cp",
        cp,
        "-DFabricMcEmu= net.minecraft.client.main.Main ",
        "net.fabricmc.loader.impl.launch.knot.KnotClient",
        "--username",
        name,
        "--version",
        "1.20.1",
        "--gameDir",
        game_dir.string(),
        "--assetsDir",
        (data / "assets").string(),
        "--assetIndex",
        "5",
        "--uuid",
        uuid,
        "--accessToken",
        token,
        "--clientId",
        "",
        "--xuid",
        "",
        "--userType",
        user_type,
        "--versionType",
        "release"};
  }
};

TEST_F(CommandLine, OfflineAndMicrosoftAccountsOnTheRealDocuments) {
  // An offline account gets the token "0", the user type "legacy" and a fixed uuid for its name.
  const Account offline = account::Offline{"Vandrelle"};
  auto args =
      game_arguments(install, offline, std::nullopt, data, game_dir, 4096, "C:\\L\\corvind.exe");
  ASSERT_TRUE(args) << args.error();
  EXPECT_EQ(*args,
            expected("-Xmx4096M", "-Xms2048M", "Vandrelle", "42ac42150ecb3c829d9745b85343850d", "0",
                     "legacy", "C:\\L\\corvind.exe"));

  // The refresh token and the expiry never appear in the expected list; only the name, the uuid
  // and the access token reach the command line.
  const Account microsoft =
      account::Microsoft{"Corvinder", "069a79f444e94726a5befca90e38aaf5", "eyJraWQiOiJhYzg0YSJ9.mc",
                         "M.C105_BAY.refresh", 1'900'000'000};
  // An empty launcher text still yields "-Dcorvind.launcher=" with nothing after the sign.
  args = game_arguments(install, microsoft, std::nullopt, data, game_dir, 3000, "");
  ASSERT_TRUE(args) << args.error();
  EXPECT_EQ(*args,
            expected("-Xmx3000M", "-Xms1500M", "Corvinder", "069a79f444e94726a5befca90e38aaf5",
                     "eyJraWQiOiJhYzg0YSJ9.mc", "msa", ""));
}

TEST_F(CommandLine, AnEventBringsItsMemoryAndServer) {
  // The event's 6144 MB replaces the setting's 4096, and its initial heap is capped at 2048; the
  // server arguments come last, after the game arguments.
  const Event event{"fiesta-1", "Fiesta", {}, {}, 6144, "mc.example.net:25570", {}};
  auto args =
      game_arguments(install, account::Offline{"Vandrelle"}, event, data, game_dir, 4096, "x");
  ASSERT_TRUE(args) << args.error();
  Args want = expected("-Xmx6144M", "-Xms2048M", "Vandrelle", "42ac42150ecb3c829d9745b85343850d",
                       "0", "legacy", "x");
  want.push_back("--quickPlayMultiplayer");
  want.push_back("mc.example.net:25570");
  EXPECT_EQ(*args, want);
  // Exactly two -Xm options, so the setting's memory is not added beside the event's.
  EXPECT_EQ(std::count_if(args->begin(), args->end(),
                          [](const std::string& a) { return a.starts_with("-Xm"); }),
            2);
}

// Without vanilla arguments, the natives properties, the class path, the brand and the game
// arguments all vanish, which shows they come from that document. Only the memory options, the G1
// flags and the launcher property are fixed. A Fabric "game" that is not an array adds nothing,
// and with no quick play "host" goes by --server with port 25565.
TEST_F(CommandLine, DocumentsWithoutArgumentsAddNothing) {
  install.vanilla = {{"id", 7}};
  install.fabric = {{"mainClass", "Main"}, {"arguments", {{"game", "not an array"}}}};
  const Event event{"e", "E", {}, {}, {}, "host", {}};
  auto args = game_arguments(install, account::Offline{"A"}, event, data, game_dir, 2048, "x");
  ASSERT_TRUE(args) << args.error();
  EXPECT_EQ(*args, (Args{"-Xmx2048M", "-Xms1024M", "-XX:+UseG1GC", "-XX:+ParallelRefProcEnabled",
                         "-XX:MaxGCPauseMillis=50", "-XX:+UnlockExperimentalVMOptions",
                         "-XX:G1NewSizePercent=30", "-XX:G1ReservePercent=20",
                         "-XX:G1HeapRegionSize=16M", "-XX:+UseStringDeduplication",
                         "-Dcorvind.launcher=x", "Main", "--server", "host", "--port", "25565"}));
}

TEST_F(CommandLine, AProfileWithoutAMainClassStartsNothing) {
  // A null, an array, a numeric mainClass and an empty object each count as naming no main class.
  for (const Json& profile :
       {Json(nullptr), Json::array({1}), Json{{"mainClass", 5}}, Json::object()}) {
    SCOPED_TRACE(profile.dump());
    install.fabric = profile;
    const Status started = start_game(install, account::Offline{"A"}, std::nullopt, data, game_dir,
                                      4096, [](auto&&...) {});
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "Fabric sin mainClass");
    // The main-class check comes before the log is opened, so no log file is created.
    EXPECT_FALSE(fs::exists(game_dir / "last-launch.log"));
  }
}

// The stand-in Java program prints its arguments and working folder.
struct StartGame : CommandLine {
  void SetUp() override {
    fs::create_directories(install.java.parent_path());
    // start_game runs whatever sits at install.java, so the copied program records each start in
    // the log.
    fs::copy_file(CORVIND_JAVA_STUB, install.java);
    fs::create_directories(game_dir);
  }
  fs::path log() const { return game_dir / "last-launch.log"; }
};

// The second name is shorter, so a log that was overwritten but not truncated would keep tail
// bytes from the first run and fail the exact comparison. The 100000-byte old log tests the same
// thing at the first start.
TEST_F(StartGame, JavaStartsInTheGameFolderAndEachStartEmptiesTheLog) {
  put_file(log(), std::string(100'000, '#'));  // a long log of an earlier game
  std::vector<std::pair<std::string, float>> statuses;
  const StatusFn status = [&](const std::string& t, float f) { statuses.emplace_back(t, f); };

  // start_game passes the launcher's own executable path, here the test program's, so the expected
  // list is built with that same text.
  const std::string launcher = path_text(*platform::executable_path());
  for (const std::string name : {"Vandrelle", "Al"}) {
    SCOPED_TRACE(name);
    const Account player = account::Offline{name};
    ASSERT_TRUE(start_game(install, player, std::nullopt, data, game_dir, 4096, status));
    const auto args = game_arguments(install, player, std::nullopt, data, game_dir, 4096, launcher);
    EXPECT_EQ(java_stub::wait_for_log(log()), java_stub::expected_log(*args, game_dir));
  }
  EXPECT_TRUE(fs::is_directory(data / "natives"));
  // Each start reports one status, at 1.0.
  EXPECT_EQ(statuses,
            (std::vector<std::pair<std::string, float>>(2, {"Abriendo Minecraft...", 1.0f})));
}

// A NUL would end the command line on Windows (the arguments after it are
// lost) and the argument on POSIX; an event's server address can carry one
// through a JSON escape.
TEST_F(StartGame, AnArgumentHoldingANulIsNotStarted) {
  using namespace std::string_literals;
  // A NUL in the middle, alone or at the end is refused with the same text, before any process is
  // created.
  for (const std::string& server : {"mc.example.net\0--demo"s, "\0"s, "host:25565\0"s}) {
    const Event event{"e", "E", {}, {}, {}, server, {}};
    const Status started =
        start_game(install, account::Offline{"A"}, event, data, game_dir, 4096, [](auto&&...) {});
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "No se pudo iniciar Java: un argumento contiene un carácter nulo");
    EXPECT_EQ(slurp(log()), "");  // Java never ran
  }
}

TEST_F(StartGame, FailuresAreTheSystemsTexts) {
  const auto start = [&] {
    return start_game(install, account::Offline{"A"}, std::nullopt, data, game_dir, 4096,
                      [](auto&&...) {});
  };
  // The system's own texts: Windows names a folder it cannot open for writing
  // "access denied" (code 5) and a missing program "file not found" (code 2).
  const auto windows_text = [](int code) {
    return platform::describe_error(std::error_code(code, std::system_category()));
  };
  const bool windows = platform::is_windows();
  // A folder at the log's path makes opening the log fail. That error is the system's text with no
  // prefix, which shows the log is opened before Java is started.
  fs::create_directories(log());  // a folder where the log goes
  Status started = start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), windows ? windows_text(5) : "Is a directory");

  // The folder goes first, so the second start gets past the log and fails at creating the
  // process, whose error carries the prefix.
  fs::remove(log());
  fs::remove(install.java);
  started = start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "No se pudo iniciar Java: " +
                                 (windows ? windows_text(2) : "No such file or directory"));
}

}  // namespace
}  // namespace corvind::play
