// The sessiondeck host's session commands, run as a real process: new, set, show and
// apply-default (listing, copies, renames and moves are in cli_transcript_test.cpp, refusals in
// cli_exit_status_test.cpp; load corrections are test_session's).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_sandbox.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class CliSession : public CliSandboxTest {
protected:
    std::string File(const std::string& name) {
        return ReadFileBytes(sessions() / (name + ".ini"));
    }
};

}  // namespace

TEST_F(CliSession, NewSetShowAndApplyDefault) {
    // A new session starts from the default session, which a new folder already has.
    Ok({"set", "default", "Rows", "30"});
    Ok({"mkdir", "Lab"});
    Ok({"new", "Lab\\one"});
    Ok({"new", "two"});
    EXPECT_THAT(Ok({"show", "Lab\\one"}), HasSubstr("\nRows=30\n"));

    // A value file without write permission is never replaced (the owner-write bit decides, so
    // this holds for root too); which sessions a walk skips is test_session's, the count's text
    // is the host's.
    std::filesystem::permissions(sessions() / "two.ini", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const std::string two = File("two");
    EXPECT_EQ(Run({"store", "set", "Sessions\\two", "Rows", "dword", "3"}).status, 3);
    EXPECT_EQ(Ok({"apply-default", "Title Bar", "applied"}),
              "updated 2 of 3 sessions\nOf your 3 sessions, 1 could not be updated because they "
              "are currently read-only.\n");
    EXPECT_EQ(File("two"), two);
    EXPECT_THAT(Ok({"show", "Lab\\one"}), HasSubstr("\nTitle Bar=applied\n"));
}

TEST_F(CliSession, NewWithConnectionUsesTheProtocolModules) {
    Ok({"new", "web", "--protocol", "SSH2", "--host", "web.example", "--user", "bob", "--port",
        "2222"});
    Ok({"new", "files", "--protocol", "FTP", "--host", "files.example"});
    // Without --protocol, the default session's terminal side takes the connection.
    Ok({"new", "plain", "--host", "plain.example", "--port", "2200"});
    const std::string web = File("web");
    // The host and user reach the file as set, not overwritten by the transfer side saved after.
    for (const char* line :
         {"S:\"Hostname\"=web.example\r\n", "S:\"Username\"=bob\r\n", "D:\"[SSH2] Port\"=000008ae"})
        EXPECT_THAT(web, HasSubstr(line));
    EXPECT_THAT(Ok({"show", "files"}), HasSubstr("Transfer Protocol Name=FTP\n"));
    EXPECT_THAT(File("files"), HasSubstr("D:\"[FTP] Port\"=00000015"));
    EXPECT_THAT(File("plain"), HasSubstr("D:\"[SSH2] Port\"=00000898\r\n"));

    // A port set later is held to the same range, and a refusal leaves the file as it was.
    const auto result = Run({"set", "web", "[SSH2] Port", "65536"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("its current value is '2222'"));
    EXPECT_EQ(File("web"), web);

    // A value file without a host name takes the one set, in both connections' name.
    WriteFileBytes(sessions() / "s.ini",
                   "D:\"Is Session\"=00000001\r\nS:\"Protocol Name\"=SSH2\r\n");
    Ok({"set", "s", "Hostname", "web.example"});
    EXPECT_THAT(Ok({"show", "s"}), HasSubstr("\nHostname=web.example\n"));
    EXPECT_THAT(File("s"), HasSubstr("S:\"Hostname\"=web.example\r\n"));
}

// What a URL sets is test_app's (ad-hoc sessions); here, the name the host gives it, its secret
// kept out of the output, and names trimmed or refused when blank.
TEST_F(CliSession, NewNamesComeFromTheUrlOrAreTrimmedAndBlankOnesRefused) {
    EXPECT_EQ(Ok({"new", "--url", "sftp://ann:s3cret@host.example:2222/srv"}), "host.example\n");
    EXPECT_EQ(Ok({"new", "--url", "sftp://host.example"}), "host.example (2)\n");
    const std::string shown = Ok({"show", "host.example"});
    EXPECT_THAT(shown, HasSubstr("\nTransfer Password=(set)\n"));
    EXPECT_THAT(shown + File("host.example"), Not(HasSubstr("s3cret")));

    Ok({"new", " x "});
    Ok({"mkdir", "  Lab "});
    EXPECT_TRUE(std::filesystem::exists(sessions() / "x.ini"));
    Ok({"rename", "x", " y "});
    EXPECT_EQ(Ok({"new", "--url", "sftp://host.example", "Lab\\ z "}), "Lab\\z\n");
    const std::string listing = "Lab\\\nLab\\z\nDefault\nhost.example\nhost.example (2)\ny\n";
    EXPECT_EQ(Ok({"ls", "-r"}), listing);
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"rename", "y", "   "},
                                               {"mkdir", "Lab\\ "},
                                               {"new", "--url", "sftp://host.example", " "},
                                               {"rename", "y", " __FolderData__ "}}) {
        auto r = Run(command);
        EXPECT_EQ(r.status, 3) << command[0] << " '" << command.back() << "': " << r.out;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    EXPECT_EQ(Ok({"ls", "-r"}), listing) << "nothing was created";
}
