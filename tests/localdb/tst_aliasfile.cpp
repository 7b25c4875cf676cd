// Rewriting the server's alias file: the TYRA_SVR definition, the lines kept and
// dropped, and what a failure leaves behind.
#include "localdb/LocalDbEnvironment.h"
#include "localdb/LocalDbPanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

class TestAliasFile : public QObject
{
    Q_OBJECT

private:
    QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    bool write(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    }

    bool save(const QString& file, const QString& db, QString& message)
    {
        TLocalDbPanel panel;
        TLocalDbEnvironment env(&panel, nullptr, QDir::tempPath(), QString());
        return env.SaveDBAlias(file, db, message);
    }

private slots:
    void rewrites_data();
    void rewrites();
    void readFailureLeavesNothing_data();
    void readFailureLeavesNothing();
    void pathWithControlCharacterRefused_data();
    void pathWithControlCharacterRefused();
    void writeFailureKeepsOldFile();
    void linkedFileIsRewrittenInPlaceOfItsTarget();
    void ownerAndModeSurvive();
};

void TestAliasFile::rewrites_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QByteArray>("after");

    const QString db = QStringLiteral("/srv/Pos/Data/TYRA_SVR.FDB");

    QTest::newRow("old definition with blanks around =")
        << QByteArray("# local aliases\nTYRA_SVR = /old/Db.fdb\nOTHER=/x/other.fdb\n") << db
        << QByteArray("# local aliases\r\nTYRA_SVR=/srv/Pos/Data/TYRA_SVR.FDB\r\nOTHER=/x/other.fdb\r\n");
    QTest::newRow("lower-case definition") << QByteArray("tyra_svr=/old.fdb\n") << db
                                           << QByteArray("TYRA_SVR=/srv/Pos/Data/TYRA_SVR.FDB\r\n");
    QTest::newRow("no definition: appended") << QByteArray("OTHER=/x/other.fdb\r\n") << db
                                             << QByteArray("OTHER=/x/other.fdb\r\nTYRA_SVR=/srv/Pos/Data/TYRA_SVR.FDB\r\n");
    QTest::newRow("empty file") << QByteArray() << db << QByteArray("TYRA_SVR=/srv/Pos/Data/TYRA_SVR.FDB\r\n");
    QTest::newRow("two definitions: one left where the first was")
        << QByteArray("TYRA_SVR=/a.fdb\nA=/a\nTYRA_SVR =/b.fdb\n") << db
        << QByteArray("TYRA_SVR=/srv/Pos/Data/TYRA_SVR.FDB\r\nA=/a\r\n");
    QTest::newRow("another alias and a comment naming it are kept")
        << QByteArray("# TYRA_SVR is the POS database\nTYRA_SVR_OLD=/old/TYRA_SVR.FDB\nTYRA_SVR=/old.fdb\nBACKUP=/b/TYRA_SVR.FDB\n")
        << db
        << QByteArray("# TYRA_SVR is the POS database\r\nTYRA_SVR_OLD=/old/TYRA_SVR.FDB\r\n"
                      "TYRA_SVR=/srv/Pos/Data/TYRA_SVR.FDB\r\nBACKUP=/b/TYRA_SVR.FDB\r\n");
    QTest::newRow("[SERVER] in any case dropped, longer lines kept")
        << QByteArray("[SERVER]\n[server]\n[Server]\n[SERVER] main\nA=/a\n") << db
        << QByteArray("[SERVER] main\r\nA=/a\r\nTYRA_SVR=/srv/Pos/Data/TYRA_SVR.FDB\r\n");
    QTest::newRow("blank lines dropped, other lines untouched")
        << QByteArray("\n\nA = /a \n   \n\t\nB=/b\n\n") << db
        << QByteArray("A = /a \r\nB=/b\r\nTYRA_SVR=/srv/Pos/Data/TYRA_SVR.FDB\r\n");
    QTest::newRow("path with blanks around it") << QByteArray("TYRA_SVR=/old.fdb\n")
                                                << QStringLiteral("  /srv/My Pos/TYRA_SVR.FDB \t")
                                                << QByteArray("TYRA_SVR=/srv/My Pos/TYRA_SVR.FDB\r\n");
    QTest::newRow("CR, LF and CRLF endings all become CRLF")
        << QByteArray("A=/a\rB=/b\nC=/c\r\nD=/d") << db
        << QByteArray("A=/a\r\nB=/b\r\nC=/c\r\nD=/d\r\nTYRA_SVR=/srv/Pos/Data/TYRA_SVR.FDB\r\n");
    // The server takes a definition behind a byte order mark for one: a second
    // definition appended after it would make it refuse every alias.
    QTest::newRow("byte order mark before the definition")
        << QByteArray("\xEF\xBB\xBFTYRA_SVR=/old.fdb\r\nA=/a\r\n") << db
        << QByteArray("TYRA_SVR=/srv/Pos/Data/TYRA_SVR.FDB\r\nA=/a\r\n");
    QTest::newRow("byte order mark before [SERVER]")
        << QByteArray("\xEF\xBB\xBF[SERVER]\nTYRA_SVR=/old.fdb\n") << db
        << QByteArray("TYRA_SVR=/srv/Pos/Data/TYRA_SVR.FDB\r\n");
    QTest::newRow("byte order mark before another alias")
        << QByteArray("\xEF\xBB\xBF" "A=/a\n") << db
        << QByteArray("A=/a\r\nTYRA_SVR=/srv/Pos/Data/TYRA_SVR.FDB\r\n");
    QTest::newRow("bytes of other lines kept as they are")
        << QByteArray("# \xb8\xc5\xc0\xe5 cp949 comment\nTYRA_SVR=/old.fdb\n") << QStringLiteral("/srv/매장/TYRA_SVR.FDB")
        << QByteArray("# \xb8\xc5\xc0\xe5 cp949 comment\r\nTYRA_SVR=/srv/\xeb\xa7\xa4\xec\x9e\xa5/TYRA_SVR.FDB\r\n");
}

void TestAliasFile::rewrites()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, database);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("aliases.conf"));
    QVERIFY(write(file, before));

    QString message;
    QVERIFY(save(file, database, message));
    QCOMPARE(message, QStringLiteral("저장성공"));
    QCOMPARE(read(file), after);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("aliases.conf")});
}

void TestAliasFile::readFailureLeavesNothing_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("file missing") << QStringLiteral("aliases.conf");
    QTest::newRow("folder missing") << QStringLiteral("gone/aliases.conf");
    QTest::newRow("a folder where the file should be") << QStringLiteral("folder");
}

void TestAliasFile::readFailureLeavesNothing()
{
    QFETCH(QString, relative);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder")));
    const QString file = dir.filePath(relative);

    QString message;
    QVERIFY(!save(file, QStringLiteral("/srv/TYRA_SVR.FDB"), message));
    QVERIFY2(message.startsWith(QStringLiteral("저장실패(")) && message.endsWith(QLatin1Char(')'))
                 && message.size() > QStringLiteral("저장실패()").size(),
             qPrintable(message));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
}

void TestAliasFile::pathWithControlCharacterRefused_data()
{
    QTest::addColumn<QString>("database");
    // File names on Linux may hold any of these; none can be one alias line.
    QTest::newRow("line feed forging an alias")
        << QStringLiteral("/srv/Pos/x.fdb\nsecurity.db=/tmp/own.fdb");
    QTest::newRow("carriage return") << QStringLiteral("/srv/Pos/x.fdb\rB=/b");
    QTest::newRow("CRLF") << QStringLiteral("/srv/Pos/x.fdb\r\nB=/b");
    QTest::newRow("NUL") << QStringLiteral("/srv/Pos/x") + QChar(0) + QStringLiteral(".fdb");
    QTest::newRow("tab") << QStringLiteral("/srv/Pos/a\tb.fdb");
    QTest::newRow("escape") << QStringLiteral("/srv/Pos/\x1b[2J.fdb");
    QTest::newRow("delete") << QStringLiteral("/srv/Pos/a\x7f.fdb");
    QTest::newRow("next line (U+0085)") << QStringLiteral("/srv/Pos/a") + QChar(0x85) + QStringLiteral("b.fdb");
}

void TestAliasFile::pathWithControlCharacterRefused()
{
    QFETCH(QString, database);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("aliases.conf"));
    const QByteArray before("TYRA_SVR=/old/TYRA_SVR.FDB\r\nA=/a\r\n");
    QVERIFY(write(file, before));

    QString message;
    QVERIFY(!save(file, database, message));
    QCOMPARE(message, QStringLiteral("저장실패(데이터베이스 경로에 줄바꿈이나 제어 문자가 있습니다)"));
    QCOMPARE(read(file), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("aliases.conf")});
}

// Root writes anywhere, so the write is made to fail by a file-size limit: the new
// file cannot grow beyond a few bytes while the old one is read in full.
void TestAliasFile::writeFailureKeepsOldFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("aliases.conf"));
    const QByteArray before("# aliases\r\nTYRA_SVR=/old/TYRA_SVR.FDB\r\nOTHER=/x/other.fdb\r\n");
    QVERIFY(write(file, before));

    QString message;
    bool ok = true;
    {
        struct rlimit old {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 8;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        ok = save(file, QStringLiteral("/srv/new/TYRA_SVR.FDB"), message);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }

    QVERIFY(!ok);
    QVERIFY2(message.startsWith(QStringLiteral("저장실패(")) && message.endsWith(QLatin1Char(')'))
                 && message.size() > QStringLiteral("저장실패()").size(),
             qPrintable(message));
    QCOMPARE(read(file), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("aliases.conf")});
}

void TestAliasFile::linkedFileIsRewrittenInPlaceOfItsTarget()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("real")));
    const QString target = dir.filePath(QStringLiteral("real/aliases.conf"));
    const QString link = dir.filePath(QStringLiteral("aliases.conf"));
    QVERIFY(write(target, "A=/a\n"));
    QVERIFY(QFile::link(target, link));

    QString message;
    QVERIFY(save(link, QStringLiteral("/srv/TYRA_SVR.FDB"), message));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(read(target), QByteArray("A=/a\r\nTYRA_SVR=/srv/TYRA_SVR.FDB\r\n"));
}

// The server reads the file as its own user: the rewritten file keeps the mode and,
// where the console may give it, the owner of the old one.
void TestAliasFile::ownerAndModeSurvive()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("aliases.conf"));
    QVERIFY(write(file, "A=/a\n"));
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(file, mode));
    const bool root = ::geteuid() == 0;
    if (root) {
        QVERIFY(::chown(QFile::encodeName(file).constData(), 1, 1) == 0);
    }

    QString message;
    QVERIFY(save(file, QStringLiteral("/srv/TYRA_SVR.FDB"), message));
    const QFileInfo after(file);
    QCOMPARE(after.permissions() & 0x7077, mode & 0x7077);
    if (root) {
        QCOMPARE(after.ownerId(), 1u);
        QCOMPARE(after.groupId(), 1u);
    }
}

QTEST_MAIN(TestAliasFile)
#include "tst_aliasfile.moc"
