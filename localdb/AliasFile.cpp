#include "localdb/AliasFile.h"

#include "localdb/LocalPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace AliasFile {

QList<QByteArray> splitLines(const QByteArray& content)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\n' || c == '\r') {
            lines << content.mid(start, i - start);
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < content.size()) {
        lines << content.mid(start);
    }
    return lines;
}

bool definesAlias(const QByteArray& line, const QByteArray& alias)
{
    const qsizetype eq = line.indexOf('=');
    return eq >= 0 && line.left(eq).trimmed().compare(alias, Qt::CaseInsensitive) == 0;
}

QByteArray rewrite(const QByteArray& content, const QString& databasePath)
{
    const QByteArray alias(LocalPaths::AliasName);
    const QByteArray aliasLine = alias + '=' + databasePath.trimmed().toLocal8Bit();

    static const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray body = content.startsWith(bom) ? content.mid(bom.size()) : content;

    QByteArray out;
    bool written = false;
    for (const QByteArray& line : splitLines(body)) {
        if (line.toUpper() == "[SERVER]") {
            continue;
        }
        if (line.trimmed().isEmpty()) {
            continue;
        }
        if (definesAlias(line, alias)) {
            if (!written) {
                out += aliasLine + "\r\n";
                written = true;
            }
            continue;
        }
        out += line + "\r\n";
    }
    if (!written) {
        out += aliasLine + "\r\n";
    }
    return out;
}

bool isOneLinePath(const QString& databasePath)
{
    for (const QChar c : databasePath.trimmed()) {
        if (c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

QString controlCharacterMessage()
{
    return QStringLiteral("저장실패(데이터베이스 경로에 줄바꿈이나 제어 문자가 있습니다)");
}

namespace {

QString failure(const QString& error)
{
    return QStringLiteral("저장실패(") + error + QLatin1Char(')');
}

// The new file is the console's; give it back the old one's owner, so a server that
// reads the file through its group keeps reading it.
void keepOwner(const QString& path, const QFileInfo& old)
{
#ifdef Q_OS_UNIX
    if (old.ownerId() != uint(-2) && (old.ownerId() != uint(::geteuid()) || old.groupId() != uint(::getegid()))) {
        const QByteArray p = QFile::encodeName(path);
        if (::chown(p.constData(), old.ownerId(), old.groupId()) != 0) {
            // Not allowed to (not root): the file keeps the console's owner.
        }
    }
#else
    Q_UNUSED(path);
    Q_UNUSED(old);
#endif
}

} // namespace

bool save(const QString& aliasFile, const QString& databasePath, QString& message)
{
    message = QStringLiteral("저장실패");
    if (!isOneLinePath(databasePath)) {
        message = controlCharacterMessage();
        return false;
    }

    // Write beside the real file when the alias file is a link, or the rename would
    // replace the link instead of the file the server reads.
    const QFileInfo given(aliasFile);
    const QString target = given.isSymLink() ? given.canonicalFilePath() : aliasFile;

    QFile in(target.isEmpty() ? aliasFile : target);
    if (!in.open(QIODevice::ReadOnly)) {
        message = failure(in.errorString());
        return false;
    }
    const QByteArray content = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        message = failure(in.errorString());
        return false;
    }
    in.close();
    const QFileInfo old(in.fileName());
    const QFileDevice::Permissions permissions = old.permissions();

    // Unbuffered, so that a failing write is seen by the write itself and not lost
    // in a flush while closing.
    QSaveFile out(in.fileName());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        message = failure(out.errorString());
        return false;
    }
    const QByteArray next = rewrite(content, databasePath);
    if (out.write(next) != next.size() || !out.flush()) {
        const QString error = out.errorString();
        out.cancelWriting();
        message = failure(error);
        return false;
    }
    out.setPermissions(permissions);
    if (!out.commit()) {
        message = failure(out.errorString());
        return false;
    }
    keepOwner(in.fileName(), old);

    message = QStringLiteral("저장성공");
    return true;
}

} // namespace AliasFile
