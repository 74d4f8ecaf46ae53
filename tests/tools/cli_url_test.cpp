// The sessiondeck host's url parse command, run as a real process.
#include <gtest/gtest.h>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace {

class CliUrl : public ::testing::Test {
protected:
    ProcessResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--config", (dir / "Config").string()});
        return RunProcess(SESSIONDECK_CLI_PATH, args,
                          {"XDG_CONFIG_HOME=" + (dir / "xdg-config").string()});
    }
    TempDir dir;
};

}  // namespace

TEST_F(CliUrl, ParsePrintsThePartsInOrderAsTextOrJson) {
    auto r = Run({"url", "parse", "ssh2://joe:p%40ss@host.example:2222/dir;type=i"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "scheme: ssh2\nscheme_id: 5\naddress: host.example\nport: 2222\n"
              "default_port: false\nuser: joe\npassword: p@ss\nobject: dir\ntransfer_type: 2\n");

    // An ftp URL without a login takes the anonymous password from the global options.
    ASSERT_EQ(Run({"global", "set", "Anonymous Password", "me@example.org"}).status, 0);
    r = Run({"url", "parse", "--json", "FTP://[::1]"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\n  \"scheme\": \"FTP\",\n  \"scheme_id\": 0,\n  \"address\": \"::1\",\n"
              "  \"port\": 21,\n  \"default_port\": true,\n  \"user\": \"anonymous\",\n"
              "  \"password\": \"me@example.org\",\n  \"object\": \"\",\n"
              "  \"transfer_type\": -1\n}\n");
}
