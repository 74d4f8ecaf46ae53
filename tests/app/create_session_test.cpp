// Ad-hoc sessions made from a URL or a host name over the default session, with the real transfer
// protocol modules.
#include <gtest/gtest.h>

#include "app/create_session.h"
#include "data/file_types.h"
#include "foundation/messages.h"
#include "session/session_config.h"
#include "session/session_database.h"
#include "support/library_host.h"

using namespace sessiondeck;

namespace {

using Session = VUnknownPointer<SessionConfig>;

class AdHocSessions : public ::testing::Test {
protected:
    void SetUp() override {
        GlobalConfig* config = nullptr;
        GetGlobalConfig(config);
        config->anonymousPassword = u"guest@example.org";
        ASSERT_TRUE(
            library.LoadProtocols(ProductId(Product::Ferrivo), {"SFTP.so", "FTP.so", "FTPSSL.so"}));
    }
    // Makes the default session's transfer protocol `protocol`.
    void DefaultTransfer(const char16_t* protocol) {
        SessionDatabase db;
        Session defaults = Session::Adopt(
            dynamic_cast<SessionConfig*>(db.Lookup(VUnicodeString(kDefaultSessionName))));
        defaults->SetTransferProtocol(protocol);
        ASSERT_TRUE(db.Save(defaults.Get(), true));
    }
    Session Create(const char16_t* text) {
        return Session::Adopt(
            dynamic_cast<SessionConfig*>(CreateSessionConfig(text, transferType, report)));
    }

    LibraryHost library{u"Ferrivo"};
    MemoryStoreFactory& memory = library.memory;
    int transferType = 0;
    VReportMessageParams report;
};

}  // namespace

TEST_F(AdHocSessions, HostNamesFollowTheDefaultTransferProtocol) {
    Session none = Create(u"");
    EXPECT_FALSE(none);
    EXPECT_EQ(report.GetMessageId(), kMsgNotAUrl);

    DefaultTransfer(u"SFTP");
    Session sftp = Create(u"192.0.2.7");
    ASSERT_TRUE(sftp) << VUnicodeString(report.GetTextSingleLine()).ToUtf8();
    EXPECT_EQ(report.GetMessageId(), 0u);
    EXPECT_EQ(transferType, -1);
    EXPECT_EQ(sftp->HostAddress(), u"192.0.2.7");
    EXPECT_EQ(sftp->HostPort(), 22);
    EXPECT_TRUE(sftp->IsDefaultSession());

    DefaultTransfer(u"FTP");
    memory.ClearWrites();
    Session ftp = Create(u"files.example");
    ASSERT_TRUE(ftp);
    ConnectConfig* transfer = ftp->GetTransferConnectConfig();
    EXPECT_EQ(transfer->GetPort(), 21);
    EXPECT_EQ(transfer->GetUsername(), u"anonymous");
    EXPECT_EQ(transfer->GetPassword(), u"guest@example.org");
    EXPECT_TRUE(transfer->IsPasswordValid());
    EXPECT_TRUE(memory.Writes().empty()) << "an ad-hoc session leaves the store alone";
}

TEST_F(AdHocSessions, UrlsChooseTheProtocolAndRefusalsKeepTheParserReport) {
    DefaultTransfer(u"FTP");
    Session sftp = Create(u"sftp://ann:s3cret@host.example:2222/srv/data");
    ASSERT_TRUE(sftp) << VUnicodeString(report.GetTextSingleLine()).ToUtf8();
    EXPECT_EQ(sftp->GetTransferProtocol(), u"SFTP");
    EXPECT_EQ(sftp->HostPort(), 2222);
    EXPECT_EQ(sftp->GetInitialDirectory(), u"srv/data");
    EXPECT_EQ(sftp->GetTransferConnectConfig()->GetUsername(), u"ann");
    // How a password is stored is test_session's; the CLI tests show it is never in clear.
    EXPECT_EQ(sftp->GetTransferConnectConfig()->GetPassword(), u"s3cret");

    Session ftps = Create(u"ftps://host.example/pub;type=i");
    ASSERT_TRUE(ftps);
    EXPECT_EQ(ftps->GetTransferProtocol(), u"FTP/SSL (implicit)");
    EXPECT_EQ(ftps->HostPort(), 990);
    EXPECT_EQ(transferType, kTransferTypeBinary);

    EXPECT_FALSE(Create(u"http://host.example/"));
    EXPECT_EQ(report.GetMessageId(), kMsgUrlProtocolNotSupported);
}

TEST_F(AdHocSessions, RefusalWithoutModulesNamesTheProtocol) {
    GetConnectProtocolTable().ResetForTesting();
    EXPECT_FALSE(Create(u"sftp://host.example"));
    EXPECT_EQ(report.GetMessageId(), kMsgProtocolNotSupported);
    EXPECT_EQ(VUnicodeString(report.GetTextSingleLine()).ToUtf8().find("The protocol SFTP is"), 0u)
        << VUnicodeString(report.GetTextSingleLine()).ToUtf8();

    // A host name takes the default session's transfer protocol, which names none here.
    EXPECT_FALSE(Create(u"host.example"));
    EXPECT_EQ(report.GetMessageId(), kMsgProtocolNotSupported);
    const std::string text = VUnicodeString(report.GetTextSingleLine()).ToUtf8();
    EXPECT_EQ(text.find("The protocol None is"), 0u) << text;
}
