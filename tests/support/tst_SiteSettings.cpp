// The site settings file: what it reads, and what it says when it cannot.
#include "support/SiteSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// Writes the whole content and then sets the mode; it returns false if the open, the full write or
// the permission change fails, so one QVERIFY covers all three.
bool writeSite(const QString& path, const QByteArray& content, QFile::Permissions mode)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.setPermissions(mode);
}

// Read and write for the owner only, the one mode every test writes with; the refusal test applies
// its own mode afterwards with chmod.
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
} // namespace

class TestSiteSettings : public QObject
{
    Q_OBJECT

private slots:
    void readsKeysAndSkipsComments()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("TallyraAuth.site"));
        // The content mixes CRLF ends, both comment marks, a blank line, a line without an equals
        // sign, a line with an empty key and a last line with no line end; only the four key lines
        // should give values.
        QVERIFY(writeSite(path,
                          "# comment\r\n; another\r\n\r\nHeadOfficeUser = TALLYRA \r\nHeadOfficePassword=a=b;c\r\n"
                          "not a line\r\n=no key\r\n  LocalDBAdminPassword\t=\t \xEA\xB0\x80 x \r\n"
                          "ServerConfigUrl=http://127.0.0.1:15280/ServerConfig1.xml",
                          kOwnerOnly));
        SiteSettings s;
        QString error;
        QVERIFY(s.load(path, &error));
        QVERIFY(s.isLoaded());
        QCOMPARE(s.value(SiteSettings::HeadOfficeUser), QStringLiteral("TALLYRA"));
        // Only the first equals sign splits key from value, so later equals signs and the
        // semicolon stay in the value.
        QCOMPARE(s.value(SiteSettings::HeadOfficePassword), QStringLiteral("a=b;c"));
        QCOMPARE(s.value(SiteSettings::ServerConfigUrl), QStringLiteral("http://127.0.0.1:15280/ServerConfig1.xml"));
        // Blanks and tabs around the key and the value are trimmed, the blank inside the value
        // stays, and the raw UTF-8 bytes come back decoded.
        QCOMPARE(s.value(SiteSettings::LocalDBAdminPassword), QStringLiteral("가 x"));
        // A key that the file never names reads as an empty string rather than as a failure.
        QVERIFY(s.value(SiteSettings::DefaultStorePassword).isEmpty());
    }

    // The passwords in it must not be readable by other users of the computer;
    // the mode bits decide, for root as well.
    void refusedWhenOthersHaveAccess_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("loads");
        QTest::newRow("0600") << 0600 << true;
        QTest::newRow("0400") << 0400 << true;
        QTest::newRow("0644 (the default of a new file)") << 0644 << false;
        QTest::newRow("0640 group reads") << 0640 << false;
        QTest::newRow("0604 others read") << 0604 << false;
        QTest::newRow("0620 group writes") << 0620 << false;
        QTest::newRow("0602 others write") << 0602 << false;
        QTest::newRow("0610 group may execute") << 0610 << false;
    }

    void refusedWhenOthersHaveAccess()
    {
        QFETCH(int, mode);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("TallyraAuth.site"));
        QVERIFY(writeSite(path, "HeadOfficePassword=marker-7f3a\n", kOwnerOnly));
        // The exact octal mode of the data row is applied with the system call after the file was
        // written owner-only, so only the bits under test differ.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);

        SiteSettings s;
        QString error;
        QCOMPARE(s.load(path, &error), loads);
        QCOMPARE(s.isLoaded(), loads);
        if (loads) {
            QCOMPARE(s.value(SiteSettings::HeadOfficePassword), QStringLiteral("marker-7f3a"));
            return;
        }
        QVERIFY(s.value(SiteSettings::HeadOfficePassword).isEmpty());
        // The refusal opens with its sentence ended by a bare CR; QVERIFY2 prints the whole
        // message when the check fails.
        QVERIFY2(error.startsWith(QStringLiteral("사이트 설정 파일을 소유자가 아닌 사용자도 읽거나 바꿀 수 있어 사용하지 않았습니다.\r")),
                 qPrintable(error));
        QVERIFY(error.contains(path));
        QVERIFY(error.contains(QStringLiteral("chmod 600")));
        // The message names the path and the chmod remedy but must not repeat any value that was
        // read from the file.
        QVERIFY(!error.contains(QStringLiteral("marker")));
    }

    void missingFileIsExplainedWithoutValues()
    {
        QTemporaryDir dir;
        // The parent folder is missing as well, so the load has nothing to open and no file is
        // created.
        const QString path = dir.filePath(QStringLiteral("nowhere/TallyraAuth.site"));
        SiteSettings s;
        QString error;
        QVERIFY(!s.load(path, &error));
        QVERIFY(!s.isLoaded());
        QVERIFY(error.contains(QStringLiteral("사이트 설정 파일이 없습니다.")));
        QVERIFY(error.contains(QStringLiteral("TallyraAuth.site")));
    }

    void environmentNamesTheFile()
    {
        // The variable's value is taken as the path exactly as given; once it is unset, the
        // default path ends in the usual file name.
        qputenv("TALLYRA_SITE_SETTINGS", "/etc/tallyra/site");
        QCOMPARE(SiteSettings::defaultPath(), QStringLiteral("/etc/tallyra/site"));
        qunsetenv("TALLYRA_SITE_SETTINGS");
        QVERIFY(SiteSettings::defaultPath().endsWith(QStringLiteral("TallyraAuth.site")));
    }
};

QTEST_MAIN(TestSiteSettings)
#include "tst_SiteSettings.moc"
