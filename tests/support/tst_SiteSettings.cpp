// The site settings file: what it reads, and what it says when it cannot.
#include "support/SiteSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSiteSettings : public QObject
{
    Q_OBJECT

private slots:
    void readsKeysAndSkipsComments()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("TallyraAuth.site"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# comment\r\n; another\r\n\r\nHeadOfficeUser = TALLYRA \r\nHeadOfficePassword=a=b;c\r\nnot a line\r\n"
                "ServerConfigUrl=http://127.0.0.1:15280/ServerConfig1.xml\n");
        f.close();
        SiteSettings s;
        QString error;
        QVERIFY(s.load(path, &error));
        QVERIFY(s.isLoaded());
        QCOMPARE(s.value(SiteSettings::HeadOfficeUser), QStringLiteral("TALLYRA"));
        QCOMPARE(s.value(SiteSettings::HeadOfficePassword), QStringLiteral("a=b;c"));
        QCOMPARE(s.value(SiteSettings::ServerConfigUrl), QStringLiteral("http://127.0.0.1:15280/ServerConfig1.xml"));
        QVERIFY(s.value(SiteSettings::DefaultStorePassword).isEmpty());
    }

    void missingFileIsExplainedWithoutValues()
    {
        QTemporaryDir dir;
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
        qputenv("TALLYRA_SITE_SETTINGS", "/etc/tallyra/site");
        QCOMPARE(SiteSettings::defaultPath(), QStringLiteral("/etc/tallyra/site"));
        qunsetenv("TALLYRA_SITE_SETTINGS");
        QVERIFY(SiteSettings::defaultPath().endsWith(QStringLiteral("TallyraAuth.site")));
    }
};

QTEST_MAIN(TestSiteSettings)
#include "tst_SiteSettings.moc"
