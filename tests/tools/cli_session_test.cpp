// The sessiondeck host's session commands, run as a real process: new, set, show and
// apply-default (listing, copies, renames and moves are in cli_transcript_test.cpp, refusals in
// cli_exit_status_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_config_test.h"

namespace {

class CliSession : public CliConfigTest {};

}  // namespace

TEST_F(CliSession, NewSetShowAndApplyDefault) {
    // A new session starts from the default session, which a new folder already has.
    Ok({"set", "default", "Rows", "30"});
    Ok({"mkdir", "Lab"});
    Ok({"new", "Lab\\one"});
    Ok({"new", "two"});
    Ok({"set", "Lab\\one", "monitor password", "hunter2"});
    Ok({"set", "Lab\\one", "Idle Timeout", "5"});

    const std::string shown = Ok({"show", "Lab\\one"});
    EXPECT_NE(shown.find("\nMonitor Password=(set)\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nIdle Timeout=10\n"), std::string::npos) << "load rules hold";
    EXPECT_NE(shown.find("\nRows=30\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("hunter2"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(dir / "Config/Sessions/Lab/one.ini").find("hunter2"),
              std::string::npos);
    EXPECT_NE(Ok({"show", "two", "--json"}).find("\"Monitor Password\": \"(unset)\""),
              std::string::npos);

    std::filesystem::permissions(dir / "Config/Sessions/two.ini",
                                 std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(Ok({"apply-default", "Title Bar", "applied"}),
              "updated 2 of 3 sessions\nOf your 3 sessions, 1 could not be updated because they "
              "are currently read-only.\n");
    EXPECT_NE(Ok({"show", "Lab\\one"}).find("\nTitle Bar=applied\n"), std::string::npos);
    EXPECT_NE(Ok({"show", "two"}).find("\nTitle Bar=\n"), std::string::npos);
}

TEST_F(CliSession, NewWithConnectionUsesTheProtocolModules) {
    Ok({"new", "web", "--protocol", "SSH2", "--host", "web.example", "--user", "bob", "--port",
        "2222"});
    Ok({"new", "files", "--protocol", "FTP", "--host", "files.example"});
    const std::string web = ReadFileBytes(dir / "Config/Sessions/web.ini");
    // The host and user reach the file as set, not overwritten by the transfer side saved after.
    EXPECT_NE(web.find("S:\"Hostname\"=web.example\r\n"), std::string::npos) << web;
    EXPECT_NE(web.find("S:\"Username\"=bob\r\n"), std::string::npos) << web;
    EXPECT_NE(web.find("D:\"[SSH2] Port\"=000008ae\r\n"), std::string::npos) << web;
    const std::string files = Ok({"show", "files"});
    EXPECT_NE(files.find("Transfer Protocol Name=FTP\n"), std::string::npos) << files;
    EXPECT_NE(ReadFileBytes(dir / "Config/Sessions/files.ini").find("D:\"[FTP] Port\"=00000015"),
              std::string::npos);

    // A port set later is held to the same range, and a refusal leaves the file as it was.
    const auto result = Run({"set", "web", "[SSH2] Port", "65536"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("its current value is '2222'"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFileBytes(dir / "Config/Sessions/web.ini"), web);
}

TEST_F(CliSession, NewFromUrlNamesTheSessionAfterItsHost) {
    EXPECT_EQ(Ok({"new", "--url", "sftp://ann:s3cret@host.example:2222/srv"}), "host.example\n");
    EXPECT_EQ(Ok({"new", "--url", "sftp://host.example"}), "host.example (2)\n");

    // What a URL sets is test_app's (ad-hoc sessions); here, that it is saved, secret unshown.
    const std::string shown = Ok({"show", "host.example"});
    EXPECT_NE(shown.find("\n[SFTP] Port=2222\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nTransfer Password=(set)\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("s3cret"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(dir / "Config/Sessions/host.example.ini").find("s3cret"),
              std::string::npos);
    // The default session the URL sessions start from lists like any other.
    EXPECT_EQ(Ok({"ls"}), "Default\nhost.example\nhost.example (2)\n");
}

TEST_F(CliSession, NewNamesAreTrimmedAndBlankNamesRefused) {
    Ok({"new", " x "});
    Ok({"mkdir", "  Lab "});
    EXPECT_EQ(Ok({"ls"}), "Lab\\\nDefault\nx\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "Config/Sessions/x.ini"));
    Ok({"rename", "x", " y "});
    EXPECT_EQ(Ok({"new", "--url", "sftp://host.example", "Lab\\ z "}), "Lab\\z\n");
    EXPECT_EQ(Ok({"ls", "-r"}), "Lab\\\nLab\\z\nDefault\ny\n");

    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"rename", "y", "   "},
                                               {"mkdir", "Lab\\ "},
                                               {"new", "--url", "sftp://host.example", " "},
                                               {"rename", "y", " __FolderData__ "}}) {
        auto r = Run(command);
        EXPECT_EQ(r.status, 3) << command[0] << " '" << command.back() << "': " << r.out;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    EXPECT_EQ(Ok({"ls", "-r"}), "Lab\\\nLab\\z\nDefault\ny\n") << "nothing was created";
}

TEST_F(CliSession, SetHostnameOnAFileWithoutOneIsWhatShowShows) {
    WriteFileBytes(dir / "Config/Sessions/s.ini",
                   "D:\"Is Session\"=00000001\r\nS:\"Protocol Name\"=SSH2\r\n");
    Ok({"set", "s", "Hostname", "web.example"});
    Ok({"set", "s", "Username", "ann"});
    const std::string shown = Ok({"show", "s"});
    EXPECT_NE(shown.find("\nHostname=web.example\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nUsername=ann\n"), std::string::npos) << shown;
    EXPECT_NE(ReadFileBytes(dir / "Config/Sessions/s.ini").find("S:\"Hostname\"=web.example\r\n"),
              std::string::npos);
}
