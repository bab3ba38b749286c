// The servoprog-cli executable as its own process: it finds the settings file beside itself,
// keeps results on standard output and texts on standard error, and exits with its codes.
#include "CliTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clitest {
namespace {

// Backups go to the test's folder, never to the user's data folder.
Result cli(const std::vector<std::string>& args, const TempDir& dir) {
#ifdef _WIN32
    _putenv_s("LOCALAPPDATA", (dir / "data").string().c_str());
    std::string command = testproc::program(SERVOPROG_CLI_PATH);
#else
    std::string command = "XDG_DATA_HOME=" + quote((dir / "data").string()) + " " +
                          testproc::program(SERVOPROG_CLI_PATH);
#endif
    for (const auto& a : args)
        command += " " + quote(a);
    return runProcess(command, dir);
}

TEST(CliBinary, RunsCommandsAsAProcess) {
    TempDir dir;
    const Firmware fw = makeFirmware(dir, 512);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out; // a part of standard output; "" when it must be empty
        std::string err; // a part of standard error; "" when it must be empty
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, "usage: servoprog-cli [OPTIONS] COMMAND", ""},
        {{"--sim", "--sim-instant", "info"}, 0, "family        850\n", ""},
        // The firmware key and the bootloader patterns come from the settings file beside it.
        {{"--sim", "--sim-instant", "flash", fw.path},
         0,
         "SRV850 (850): firmware updated, now V010100\n",
         "100% Leaving the bootloader\n"},
        {{"--sim", "--sim-instant", "--sim-servos", "850,850,850", "each", "write",
          (dir / "none.svo").string()},
         2,
         "",
         "servoprog-cli: cannot open "},
        {{"--sim", "--sim-instant", "--sim-no-adapter", "--json", "show"},
         3,
         "{\"ok\":false,\"exit\":3,\"errors\":[\"no adapter found\"]}\n",
         "servoprog-cli: no adapter found\n"},
        {{"--sim", "--sim-instant", "default", "now"}, 2, "", "servoprog-cli: default takes no "},
    };
    for (const Case& c : cases) {
        const Result r = cli(c.args, dir);
        const std::string what = c.args.back();
        EXPECT_EQ(r.code, c.code) << what << "\n" << r.err;
        if (c.out.empty())
            EXPECT_EQ(r.out, "") << what;
        else
            EXPECT_TRUE(has(r.out, c.out)) << what << "\n" << r.out;
        if (c.err.empty())
            EXPECT_EQ(r.err, "") << what;
        else
            EXPECT_TRUE(has(r.err, c.err)) << what << "\n" << r.err;
    }

    // Three servos in turn through one process.
    const Result made =
        cli({"--sim", "--sim-instant", "read", "--out", (dir / "a.svo").string()}, dir);
    ASSERT_EQ(made.code, 0) << made.err;
    const Result each = cli({"--sim", "--sim-instant", "--sim-servos", "850,855,850", "each",
                             "write", (dir / "a.svo").string()},
                            dir);
    EXPECT_EQ(each.code, 0) << each.err;
    EXPECT_EQ(each.out, "servo 1: SRV850 (850) written and verified\n"
                        "servo 2: SRV855 (855) written and verified\n"
                        "servo 3: SRV850 (850) written and verified\n"
                        "3 servos, 0 failed\n");

    // Every write made a backup in the user data folder's servoprog/backups first (the two factory
    // blocks of SRV850 within one second are the same file).
    const Result backups = cli({"backups"}, dir);
    EXPECT_EQ(backups.code, 0) << backups.err;
    EXPECT_TRUE(has(backups.out, "  SRV850 (850)  95 bytes  ")) << backups.out;
    EXPECT_TRUE(
        has(backups.out, "  SRV855 (855)  95 bytes  " +
                             (dir / "data" / "servoprog" / "backups" / "SRV855_855_").string()))
        << backups.out;

    // A file name beyond ASCII, from the command line (wide on Windows) to the file system.
    const std::string out = dir / "параметры ñ.svo";
    const Result r = cli({"--sim", "--sim-instant", "read", "--out", out}, dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "parameters saved to " + out)) << r.out;
    EXPECT_EQ(testfiles::readFile(dir / "параметры ñ.svo").size(), 95u);
}

} // namespace
} // namespace clitest
