// The output forms of the sessiondeck host's commands, as one transcript over one configuration
// folder: tests/golden/cli/transcript.txt holds each command, what it printed (standard output,
// then standard error) and its exit status. The folder's own path shows as $DIR.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_sandbox.h"
#include "support/golden.h"

namespace {

class CliTranscript : public CliSandboxTest {};

}  // namespace

TEST_F(CliTranscript, EveryCommandPrintsItsOwnForm) {
    const std::vector<std::vector<std::string>> commands = {
        // Sessions and folders: listing order, copies, renames, moves and removal.
        {"mkdir", "Servers"},
        {"mkdir", "Lab"},
        {"store", "set", "Sessions\\Servers\\web1", "Is Session", "dword", "1"},
        {"store", "set", "Sessions\\Servers\\db1", "Is Session", "dword", "1"},
        {"store", "set", "Sessions\\top", "Is Session", "dword", "1"},
        {"move", "Lab", "--before", "Servers"},
        {"ls"},
        {"ls", "Servers"},
        {"cp", "Servers", "Lab"},
        {"cp", "top", ""},
        {"rename", "Servers\\web1", "Web1"},
        {"move", "Servers\\Web1", "--before", "db1"},
        {"ls", "-r"},
        {"rm", "Lab"},
        {"ls"},
        {"where"},
        // The store: every kind as given, listed in store order, as text and JSON.
        {"store", "set", "Global", "beta", "string", "b"},
        {"store", "set", "Global", "Alpha", "dword", "0xFFFFFFFF"},
        {"store", "set", "Global", "list", "multi", "x", "", "y"},
        {"store", "set", "Global", "Blob", "binary", "00FFa0"},
        {"store", "set", "Global", "Empty", "binary"},
        {"store", "get", "Global", "Alpha"},
        {"store", "get", "Global", "list"},
        {"store", "get", "Global", "Blob", "--kind", "binary"},
        {"store", "keys", "Sessions"},
        {"store", "keys", ""},
        {"store", "values", "Global"},
        {"store", "dump", "Global"},
        {"store", "dump", "Global", "--json"},
        {"store", "dump", "Nothing", "--json"},
        {"store", "rm", "Global", "beta"},
        {"store", "get", "Global", "beta"},
        // Firewalls: a password shows only as set.
        {"firewall", "set", "Office", "Firewall Type", "HTTP_BASICAUTH"},
        {"firewall", "set", "Office", "firewall port", "3128"},
        {"firewall", "set", "Office", "Firewall Password", "hunter2"},
        {"firewall", "set", "Home", "Proxy Command", "ssh -W %h:%p gw"},
        {"firewall", "show", "Office"},
        {"firewall", "show", "Home"},
        {"firewall", "rm", "Office"},
        {"firewall", "ls"},
        // URLs: an ftp URL without a login takes the anonymous password of the global options.
        {"url", "parse", "ssh2://joe:p%40ss@host.example:2222/dir;type=i"},
        {"global", "set", "Anonymous Password", "me@example.org"},
        {"url", "parse", "--json", "FTP://[::1]"},
        // File types: the built-in list, stored at first use; a stored change is what shows.
        {"filetype", ".TXT"},
        {"store", "values", "FileTypes"},
        {"store", "set", "FileTypes", "Text Document", "multi", "ed", "0", "", "txt", "4", "2"},
        {"filetype", "txt"},
        {"filetype", "log"},
        {"filetype", "nosuchext"},
        // Time zones, both directions, told apart by the trailing Z.
        {"tz", "convert", "Europe/Berlin", "2026-03-29T03:30:00"},
        {"tz", "convert", "Europe/Berlin", "2026-10-25T01:30:00Z"},
    };
    std::string transcript;
    for (const auto& command : commands) {
        std::string line = "$";
        for (const std::string& arg : command) line += " '" + arg + "'";
        const ProcessResult r = Run(command);
        transcript += line + "\n" + r.out + r.err + "[" + std::to_string(r.status) + "]\n";
    }
    for (size_t at; (at = transcript.find(dir.path().string())) != std::string::npos;)
        transcript.replace(at, dir.path().string().size(), "$DIR");
    ExpectMatchesGolden("cli/transcript.txt", transcript);

    // The zone list is too long for the transcript: one zone a line, its name and description
    // (which zones, in which order, is test_data's).
    const std::vector<std::string> zones = sandbox::Lines(Ok({"tz", "list"}));
    EXPECT_GT(zones.size(), 300u);
    EXPECT_EQ(
        std::count(zones.begin(), zones.end(), "Europe/Berlin\t(UTC+01:00) Central European Time"),
        1);
}
