// Connection URLs: the grammar as a table of texts and the parts they give, the reports, and
// hostile input.
#include <gtest/gtest.h>

#include <string>

#include "data/file_types.h"
#include "data/url.h"
#include "foundation/messages.h"

using namespace sessiondeck;

namespace {

constexpr char16_t kAnon[] = u"me@example.org";

struct UrlCase {
    std::u16string text;
    uint32_t report;  // 0 when ParseAppUrl accepts the text
    uint32_t scheme = 0;
    std::u16string address = {}, user = {}, password = {}, object = {};
    uint16_t port = 0;
    bool isDefault = false;
    int transferType = kUrlTransferTypeNone;
};

constexpr uint32_t kOk = 0;
constexpr int kNone = kUrlTransferTypeNone;
constexpr int kAscii = kTransferTypeAscii;
constexpr int kBinary = kTransferTypeBinary;

// Rows that fail before the text is split give only the text and the report.
const UrlCase kCases[] = {
    {u"ssh2://joe:s3cret@host.example:2222/dir", kOk, 5, u"host.example", u"joe", u"s3cret", u"dir",
     2222, false},
    {u" \tSSH2:host\n", kOk, 5, u"host", u"", u"", u"", 22, true},
    {u"ssh2://a:b:c@h", kOk, 5, u"h", u"a", u"b:c", u"", 22, true},
    {u"ssh2://:pw@h/", kOk, 5, u"h", u"", u"pw", u"", 22, true},
    {u"ssh2://h//", kOk, 5, u"h", u"", u"", u"", 22, true},
    {u"ssh://@h:", kOk, 3, u"h", u"", u"", u"", 22, true},
    {u"ssh1:///a/b", kOk, 4, u"", u"", u"", u"a/b", 22, true},
    {u"ssh2://h:0000000000000000000022", kOk, 5, u"h", u"", u"", u"", 22, true},
    {u"ssh2://h:99999999999", kOk, 5, u"h", u"", u"", u"", 65535, false},
    {u"ssh2://h:22x", kMsgUrlSyntaxInvalid},
    {u"ssh2://", kMsgUrlSyntaxInvalid},
    {u"ftp://host:21", kOk, 0, u"host", u"anonymous", kAnon, u"", 21, true},
    {u"ftp://:@host", kOk, 0, u"host", u"anonymous", kAnon, u"", 21, true},
    {u"ftps://host", kOk, 1, u"host", u"", u"", u"", 990, true},
    {u"sftp://host:2022", kOk, 2, u"host", u"", u"", u"", 2022, false},
    {u"ftp://u@host/pub;type=i", kOk, 0, u"host", u"u", u"", u"pub", 21, true, kBinary},
    {u"ftp://u@host/pub;TYPE=A", kOk, 0, u"host", u"u", u"", u"pub", 21, true, kAscii},
    {u"ftp://u@host/pub;type=x", kOk, 0, u"host", u"u", u"", u"pub", 21, true, kNone},
    {u"ftp://u@host/a;b; Type =\tb junk", kOk, 0, u"host", u"u", u"", u"a;b", 21, true, kBinary},
    {u"ftp://u@host/pub;type=", kOk, 0, u"host", u"u", u"", u"pub;type=", 21, true, kNone},
    {u"ftp://u@host/;type=i", kOk, 0, u"host", u"u", u"", u"", 21, true, kNone},
    // The '@' is looked for before the path is split off.
    {u"ftp://host/dir@x", kOk, 0, u"x", u"host/dir", u"", u"", 21, true},
    {u"telnet://[::1]:23", kOk, 8, u"::1", u"", u"", u"", 23, true},
    {u"telnet://[]/x", kOk, 8, u"", u"", u"", u"x", 23, true},
    {u"telnet://a[b]", kMsgUrlSyntaxInvalid},
    {u"telnet://[::1]x23", kMsgUrlSyntaxInvalid},
    {u"rlogin://host", kOk, 9, u"host", u"", u"", u"", 0, true},
    {u"ftp://j%6Fe:p%40ss@h%2Ename/x%2Fy", kOk, 0, u"h.name", u"joe", u"p@ss", u"x/y", 21, true},
    {u"ssh2://us%C3%A9r@h", kOk, 5, u"h", u"us\u00C3\u00A9r", u"", u"", 22, true},
    {u"ssh2://u%00@h", kOk, 5, u"h", std::u16string(u"u\0", 2), u"", u"", 22, true},
    // A bad escape in the path keeps the path as written; in a login it fails.
    {u"ssh2://u@h/a%4", kOk, 5, u"h", u"u", u"", u"a%4", 22, true},
    {u"ssh2://u@h/a%%41", kOk, 5, u"h", u"u", u"", u"a%%41", 22, true},
    {u"ssh2://us%er@h", kMsgUrlSyntaxInvalid},
    {u"ssh2://u:p%4@h", kMsgUrlSyntaxInvalid},
    {u"ssh2://u@h%zz", kMsgUrlSyntaxInvalid},
    // Schemes that are split but no session is made from.
    {u"http://host", kMsgUrlProtocolNotSupported, 6, u"host", u"", u"", u"", 80, true},
    {u"file://server/share/x", kMsgUrlProtocolNotSupported, 10, u"server", u"", u"", u"share/x"},
    {u"C:\\dir", kMsgUrlProtocolNotSupported, kUrlSchemeUnknown},
    {u"file:/x", kMsgUrlSyntaxInvalid},
    {u"ftp:", kMsgNotAUrl},
    {u":host", kMsgNotAUrl},
    {u"host", kMsgNotAUrl},
    {u"", kMsgNotAUrl},
};

}  // namespace

TEST(Url, GrammarTable) {
    for (const UrlCase& c : kCases) {
        SCOPED_TRACE(VUnicodeString(c.text).ToUtf8());
        URL url(kAnon);
        VReportMessageParams report(kMsgNameInUse);
        const bool parsed = url.ParseAppUrl(c.text.c_str(), report);
        EXPECT_EQ(parsed, c.report == kOk);
        EXPECT_EQ(report.GetMessageId(), c.report);
        EXPECT_EQ(URL::IsURL(c.text.c_str()), parsed);
        if (c.report != kOk && c.report != kMsgUrlProtocolNotSupported) continue;

        bool isDefault = !c.isDefault;
        EXPECT_EQ(url.GetScheme(), c.scheme);
        EXPECT_EQ(url.GetAddress().str(), c.address);
        EXPECT_EQ(url.GetPort(isDefault), c.port);
        EXPECT_EQ(isDefault, c.isDefault);
        EXPECT_EQ(url.GetUsername().str(), c.user);
        EXPECT_EQ(url.GetPassword().str(), c.password);
        EXPECT_EQ(url.GetObjectW().str(), c.object);
        EXPECT_EQ(url.GetTransferType(), c.transferType);
    }
}

TEST(Url, ReportsNameTheSchemeAsWritten) {
    URL url(nullptr);
    VReportMessageParams report;
    ASSERT_FALSE(url.ParseAppUrl(u" HTTPS://host", report));
    ASSERT_EQ(report.GetInsertCount(), 1u);
    EXPECT_EQ(std::u16string(report.GetText()),
              u"The URL protocol 'HTTPS' is not supported.\r\n\r\nSupported protocols are 'ftp', "
              u"'sftp', 'ssh2', 'telnet', and 'rlogin'.\r\n");
    EXPECT_EQ(url.GetSchemeName(), u"HTTPS");

    // A new parse starts from nothing: the previous URL's parts do not linger.
    ASSERT_TRUE(url.ParseAppUrl(u"ftp://host", report));
    EXPECT_EQ(report.GetMessageId(), 0u);
    EXPECT_EQ(url.GetUsername(), u"anonymous");
    EXPECT_EQ(url.GetPassword(), u"") << "a null anonymous password is empty";
    EXPECT_FALSE(url.ParseAppUrl(u"ftp:", report));
    EXPECT_EQ(url.GetAddress(), u"");
    EXPECT_EQ(url.GetUsername(), u"");
    EXPECT_FALSE(url.ParseAppUrl(nullptr, report));
    EXPECT_EQ(report.GetMessageId(), kMsgNotAUrl);
}

TEST(Url, HostileInputIsReportedNotCrashedOn) {
    const std::u16string big(1 << 20, u'a');
    URL url(nullptr);
    VReportMessageParams report;
    bool isDefault = false;

    ASSERT_TRUE(url.ParseAppUrl((u"ssh2://u@h:" + std::u16string(1 << 20, u'9')).c_str(), report));
    EXPECT_EQ(url.GetPort(isDefault), 65535);
    ASSERT_TRUE(url.ParseAppUrl((u"ssh2://" + big + u"/" + big + u"%4").c_str(), report));
    EXPECT_EQ(url.GetAddress().Length(), big.size());
    EXPECT_EQ(url.GetObjectW().Length(), big.size() + 2);
    EXPECT_FALSE(url.ParseAppUrl((u"ssh2://" + big + u"%").c_str(), report));
    EXPECT_EQ(report.GetMessageId(), kMsgUrlSyntaxInvalid);
    EXPECT_FALSE(url.ParseAppUrl((u"ssh2://[" + big).c_str(), report));
    EXPECT_EQ(report.GetMessageId(), kMsgUrlSyntaxInvalid);
    EXPECT_FALSE(URL::IsURL(big.c_str()));

    // The text ends at its first NUL; nothing after it is read.
    const std::u16string withNul(u"ssh2://h\0:99x", 13);
    ASSERT_TRUE(url.ParseAppUrl(withNul.c_str(), report));
    EXPECT_EQ(url.GetAddress(), u"h");
    EXPECT_EQ(url.GetPort(isDefault), 22);
}
