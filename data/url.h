// Connection URLs: scheme, login, host, port, path and FTP transfer type of a text such as
// "ssh2://user:pass@host:2222/dir" or "ftp://host/pub;type=i".
#pragma once

#include <cstdint>
#include <string>

#include "foundation/export.h"
#include "foundation/report.h"
#include "foundation/unicode_string.h"

namespace sessiondeck {

// Scheme ids; a name that is none of the known schemes has kUrlSchemeUnknown.
enum : uint32_t {
    kUrlSchemeFtp = 0,
    kUrlSchemeFtps = 1,
    kUrlSchemeSftp = 2,
    kUrlSchemeSsh = 3,
    kUrlSchemeSsh1 = 4,
    kUrlSchemeSsh2 = 5,
    kUrlSchemeHttp = 6,
    kUrlSchemeHttps = 7,
    kUrlSchemeTelnet = 8,
    kUrlSchemeRlogin = 9,
    kUrlSchemeFile = 10,
    kUrlSchemeUnknown = 0xFFFFFFFFu,
};

// The transfer type of a URL that gives none; the others are kTransferTypeAscii
// and kTransferTypeBinary of the file types.
inline constexpr int kUrlTransferTypeNone = -1;

class SESSIONDECK_API URL {
public:
    // Flags of Parse. Only kParseDecode changes anything; the others are
    // passed by ParseAppUrl as the hosts have always passed them.
    static constexpr uint32_t kParseDecode = 0x10000000u;
    static constexpr uint32_t kParseAppFlags = 0x38000000u;

    // `anonymousPassword` (null for none) becomes the password of an "ftp" URL
    // that names neither a user nor a password.
    explicit URL(const char16_t* anonymousPassword);
    virtual ~URL();

    // Parses `text` with %XX decoding and accepts only the schemes a session can
    // be made from: ftp, ftps, sftp, ssh, ssh1, ssh2, telnet and rlogin. Other
    // schemes fail with 0xE109000D, its insert the scheme name as written; a
    // text without a scheme fails with 0xE109000B; a malformed one with
    // 0xE109000C. On failure the parts already split keep what they hold.
    bool ParseAppUrl(const char16_t* text, VReportMessageParams& report);
    // Whether ParseAppUrl accepts `text`.
    static bool IsURL(const char16_t* text);

    uint32_t GetScheme() const { return m_schemeId; }
    const VUnicodeString& GetSchemeName() const { return m_schemeName; }
    const VUnicodeString& GetAddress() const { return m_address; }
    // The port; `isDefault` tells whether it is the scheme's default port,
    // whether written out or not. A written port above 65535 is not refused; it
    // reads as 65535.
    uint16_t GetPort(bool& isDefault) const {
        isDefault = m_isDefaultPort;
        return m_port;
    }
    const VUnicodeString& GetUsername() const { return m_username; }
    const VUnicodeString& GetPassword() const { return m_password; }
    // The path after the host, without its leading '/' and without a ";type=X" ending.
    const VUnicodeString& GetObjectW() const { return m_object; }
    // kUrlTransferTypeNone, kTransferTypeAscii (";type=a" or "t") or kTransferTypeBinary ("i" or
    // "b").
    int GetTransferType() const { return m_transferType; }

private:
    bool Parse(const char16_t* text, uint32_t flags, VReportMessageParams& report);
    // The id of a scheme name (any case) and its default port (0 for unknown).
    static uint32_t GetSchemeID(std::u16string_view name, uint16_t& defaultPort);
    static void GetLogin(std::u16string& rest, VUnicodeString& username, VUnicodeString& password);
    static bool GetHostPort(std::u16string& rest, VUnicodeString& host, uint16_t& port,
                            uint16_t defaultPort);
    static void GetPath(std::u16string& rest, VUnicodeString& object);
    // Replaces every %XX by the code unit XX; false, leaving `text` untouched,
    // when a '%' is not followed by two hexadecimal digits.
    static bool Decode(VUnicodeString& text);
    static bool IsHexDigit(char16_t c);
    void ParseTransferType();
    void Clear();

    VUnicodeString m_anonymousPassword;
    uint32_t m_schemeId = 0;
    VUnicodeString m_address;
    uint16_t m_port = 0;
    VUnicodeString m_username;
    VUnicodeString m_password;
    VUnicodeString m_object;
    int m_transferType = kUrlTransferTypeNone;
    bool m_isDefaultPort = false;
    VUnicodeString m_schemeName;
};

}  // namespace sessiondeck
