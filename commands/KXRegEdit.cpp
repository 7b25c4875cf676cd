/*
 * Moves texts between Qt strings and the code-page bytes that the registry values hold, and makes
 * platform::registry calls on the key path REGKEY. It also chooses and sets the root folder of the
 * file-backed registry.
 */
#include "commands/KXRegEdit.h"

#include "platform/HexSplit.h"
#include "platform/Registry.h"
#include "support/CodePage.h"
#include "support/SiteSettings.h"

#include <QCoreApplication>
#include <QDir>

namespace reg = platform::registry;

namespace {
constexpr qsizetype kMaxReadBytes = 1024;
}

TKXRegEdit::TKXRegEdit(QObject* parent)
    : QObject(parent)
    , m_regKey(DefaultRegKey())
{
}

QByteArray TKXRegEdit::ansiBytes(const QString& text, bool* ok)
{
    // An empty optional means the code page cannot hold the text; the caller gets empty bytes and,
    // through ok, the refusal.
    const std::optional<QByteArray> bytes = CodePage::encode(text);
    if (ok) {
        *ok = bytes.has_value();
    }
    return bytes.value_or(QByteArray());
}

QString TKXRegEdit::fromAnsiBytes(const QByteArray& bytes, bool* ok)
{
    const std::optional<QString> text = CodePage::decode(bytes);
    if (ok) {
        *ok = text.has_value();
    }
    return text.value_or(QString());
}

std::string TKXRegEdit::keyPath() const
{
    // REGKEY is handed to the registry layer as UTF-8.
    return m_regKey.toUtf8().toStdString();
}

bool TKXRegEdit::ExecWriteString(const QString& name, const QString& text)
{
    bool encoded = false;
    const QByteArray bytes = ansiBytes(text, &encoded);
    // Because of the short-circuit, a text that cannot be encoded never reaches the registry.
    return encoded && reg::writeString(keyPath(), name.toUtf8().toStdString(), std::string_view(bytes.constData(), bytes.size()))
        == reg::Status::Ok;
}

bool TKXRegEdit::ExecHexWriteString(const QString& name, const QString& text)
{
    bool encoded = false;
    const QByteArray bytes = ansiBytes(text, &encoded);
    if (!encoded) {
        return false;
    }
    std::string value = platform::hexSplit(std::string_view(bytes.constData(), bytes.size()));
    // The NUL lets ExecHexReadString find where the value ends.
    value.push_back('\0');
    return reg::writeString(keyPath(), name.toUtf8().toStdString(), value) == reg::Status::Ok;
}

QString TKXRegEdit::ExecHexReadString(const QString& name) const
{
    std::string data;
    if (reg::readString(keyPath(), name.toUtf8().toStdString(), data) != reg::Status::Ok) {
        return {};
    }
    // The cap comes before the NUL cut: a 2000-byte value whose first NUL is at byte 1500 is cut
    // to 1024 bytes.
    if (data.size() > std::size_t(kMaxReadBytes)) {
        data.resize(std::size_t(kMaxReadBytes));
    }
    if (const auto nul = data.find('\0'); nul != std::string::npos) {
        data.resize(nul);
    }
    const std::string bytes = platform::hexUnsplit(data);
    return fromAnsiBytes(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

bool TKXRegEdit::ExecEraseKey(bool recursive)
{
    const reg::Status s = reg::eraseKey(keyPath(), recursive);
    // NotFound counts as success, so erasing twice returns true both times.
    return s == reg::Status::Ok || s == reg::Status::NotFound;
}

QString TKXRegEdit::defaultStoreRoot()
{
    const QString env = qEnvironmentVariable("TALLYRA_REGISTRY_ROOT");
    if (!env.isEmpty()) {
        return env;
    }
    const QString site = SiteSettings::instance().value(SiteSettings::RegistryRoot);
    if (!site.isEmpty()) {
        return site;
    }
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("registry"));
}

void TKXRegEdit::useStoreRoot(const QString& root)
{
    // A relative root is made absolute against the current working directory and cleaned before
    // the registry uses it.
    reg::setFileStoreRoot(QDir::cleanPath(QDir(root).absolutePath()).toUtf8().toStdString());
}
