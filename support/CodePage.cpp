#include "support/CodePage.h"

#include <QList>

#ifdef Q_OS_WIN
#include "platform/AnsiCodePage.h"
#else
#include <QStringDecoder>
#include <QStringEncoder>
#endif

namespace CodePage {

#ifdef Q_OS_WIN

std::optional<QByteArray> encode(const QString& text)
{
    const std::u16string wide = text.toStdU16String();
    const auto bytes = platform::ansi::fromUtf16(wide);
    if (!bytes) {
        return std::nullopt;
    }
    return QByteArray(bytes->data(), qsizetype(bytes->size()));
}

std::optional<QString> decode(const QByteArray& bytes)
{
    const auto text = platform::ansi::toUtf16(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!text) {
        return std::nullopt;
    }
    return QString::fromStdU16String(*text);
}

#else

// Qt's "CP949" is IBM's code page of that number, not Windows': it lacks the
// syllables Windows added (똠, 햏) and reads 0x5C as the won sign. The Windows
// table is the one the POS application's bytes are in.
constexpr const char* kWindowsTable = "windows-949";

std::optional<QByteArray> encode(const QString& text)
{
    QStringEncoder encoder(kWindowsTable);
    if (!encoder.isValid()) {
        return std::nullopt;
    }
    QByteArray bytes = encoder.encode(text);
    // A character without an exact way back would be read as another one.
    if (encoder.hasError() || QStringDecoder(kWindowsTable).decode(bytes) != text) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<QString> decode(const QByteArray& bytes)
{
    QStringDecoder decoder(kWindowsTable);
    if (!decoder.isValid()) {
        return std::nullopt;
    }
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || QStringEncoder(kWindowsTable).encode(text) != bytes) {
        return std::nullopt;
    }
    return text;
}

#endif

QString refusal(const QString& what, const QString& text, bool secret)
{
    if (secret) {
        return QStringLiteral("%1 값에 POS 프로그램의 문자 코드(코드 페이지 949)에 없는 글자가 있어 쓰지 않았습니다.")
            .arg(what);
    }
    QString offending;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, width);
        if (!encode(one)) {
            offending = one;
            break;
        }
        i += width - 1;
    }
    if (offending.isEmpty()) {
        return QStringLiteral("%1 \"%2\"을(를) POS 프로그램의 문자 코드(코드 페이지 949)로 바꿀 수 없어 쓰지 않았습니다.")
            .arg(what, text);
    }
    const QString code = QStringLiteral("U+%1").arg(offending.toUcs4().value(0), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("%1 \"%2\"의 글자 '%3'(%4)은(는) POS 프로그램의 문자 코드(코드 페이지 949)에 없어 쓰지 않았습니다.")
        .arg(what, text, offending, code);
}

} // namespace CodePage
