/*
 * Maps an install record onto the seven registry values of the POS configuration, then writes,
 * checks or erases them through the registry writer. Values fixes the names, order and storage
 * form. StoredBytes and Write both use the same hexSplit flag to choose between plain text with
 * one trailing NUL and the hex-split form. Write calls Unwritable first, so a text the code page
 * cannot hold stops the write before any value goes out.
 */
#include "commands/PosConfiguration.h"

#include "commands/KXRegEdit.h"
#include "platform/HexSplit.h"
#include "platform/Registry.h"
#include "support/CodePage.h"

namespace PosConfiguration {

QList<Value> Values(const TInstallRecord& r)
{
    return {
        {QStringLiteral("BC"), false, r.brandIdx},     {QStringLiteral("FC"), false, r.franchiseIdx},
        {QStringLiteral("SVC"), false, r.serverIdx},   {QStringLiteral("BN"), true, r.brandNm},
        {QStringLiteral("SVR"), true, r.serverIp},     {QStringLiteral("SVRUR"), true, r.serverId},
        {QStringLiteral("SVRPD"), true, r.serverPwd},
    };
}

QByteArray StoredBytes(const Value& value)
{
    // Hex-split values are split from these ANSI bytes, not from the UTF-16 text.
    const QByteArray bytes = TKXRegEdit::ansiBytes(value.text);
    if (!value.hexSplit) {
        // The one NUL added here matches the nul that Write appends before ExecWriteString.
        return bytes + '\0';
    }
    const std::string split = platform::hexSplit(std::string_view(bytes.constData(), bytes.size()));
    return QByteArray(split.data(), qsizetype(split.size())) + '\0';
}

QString Unwritable(const TInstallRecord& r)
{
    for (const Value& v : Values(r)) {
        // The first value the code page cannot encode decides the message, and later values are
        // not examined.
        if (!CodePage::encode(v.text)) {
            // The account and its password are not shown, as nowhere else.
            const bool secret = v.name == QLatin1String("SVRPD") || v.name == QLatin1String("SVRUR");
            return CodePage::refusal(v.name, v.text, secret);
        }
    }
    return {};
}

bool Write(TKXRegEdit& reg, const TInstallRecord& r)
{
    // This check runs before the loop, so a record with one unencodable value leaves the key as it
    // was.
    if (!Unwritable(r).isEmpty()) {
        return false;
    }
    const QChar nul(u'\0');
    bool ok = true;
    for (const Value& v : Values(r)) {
        // Because of &= the loop keeps going after a failed write: every value is attempted, and
        // one failure makes the result false.
        ok &= v.hexSplit ? reg.ExecHexWriteString(v.name, v.text) : reg.ExecWriteString(v.name, v.text + nul);
    }
    return ok;
}

bool Exists(const TKXRegEdit& reg)
{
    return platform::registry::keyExists(reg.REGKEY().toUtf8().toStdString());
}

bool Erase(TKXRegEdit& reg)
{
    return reg.ExecEraseKey(true);
}

} // namespace PosConfiguration
