/*
 * Tests TIniInfo, which reads and writes string keys of an INI file found by FilePath plus
 * FileName. init gives each test a fresh temporary folder and points m_ini at TallyraAuth.Ini
 * inside it. ReadString returns the stored value, or writes the default when the key is absent and
 * the file can be written; WriteString changes only its key's line and keeps the rest of the file
 * byte for byte. IniSection, IniIdent, IniValue and ReturnValue are checked after calls. Further
 * cases cover case-insensitive names, blanks and quotes, UTF-8, line breaks in values, the
 * 2047-byte read limit, and places that cannot be written.
 */
#include "support/U_IniInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // On failure this returns a marker text, so a comparison with the expected bytes fails visibly
    // and is not mistaken for an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Root ignores permission bits; the chmod cases cannot show anything then.
bool permissionsBind(const QString& folder)
{
    // If a probe file can be written, the permission bits did not stop this user and the function
    // returns false after removing the probe; a failed write returns true.
    const QString probe = folder + QStringLiteral("/.probe");
    if (!write(probe, "x"))
        return true;
    QFile::remove(probe);
    return false;
}

} // namespace

class TestIniInfo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void defaultsAndProperties();
    void firstStartWritesDefaults();
    void readsExistingValues_data();
    void readsExistingValues();
    void writeKeepsTheRestOfAWindowsFile();
    void valuesRoundTrip();
    void unwritablePlaceGivesDefault();
    void readOnlyFolderAndFile();

private:
    TIniInfo* pointAt(const QString& folder, const QString& name = QStringLiteral("TallyraAuth.Ini"));
    QString filePath() const { return m_dir->filePath(QStringLiteral("TallyraAuth.Ini")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TIniInfo> m_ini;
};

void TestIniInfo::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_ini.reset(pointAt(m_dir->path()));
}

TIniInfo* TestIniInfo::pointAt(const QString& folder, const QString& name)
{
    auto* ini = new TIniInfo;
    // The folder is given in native form with a trailing separator, the same form as the default
    // FilePath checked in defaultsAndProperties; the caller owns the returned object.
    ini->setFilePath(QDir::toNativeSeparators(folder + QLatin1Char('/')));
    ini->setFileName(name);
    return ini;
}

void TestIniInfo::defaultsAndProperties()
{
    TIniInfo fresh;
    // By default the file sits in the application's folder, again with a trailing separator.
    QCOMPARE(fresh.FilePath(), QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/')));
    QCOMPARE(fresh.FileName(), QStringLiteral("Default.Ini"));

    const QMetaObject* mo = fresh.metaObject();
    QStringList names;
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
        names << QString::fromLatin1(mo->property(i).name());
    QCOMPARE(names, (QStringList{"FilePath", "FileName", "IniSection", "IniIdent", "IniValue", "ReturnValue"}));
}

// A first start leaves the keys read, with their defaults, ready to edit.
void TestIniInfo::firstStartWritesDefaults()
{
    QString ip, port, sid;
    m_ini->ReadString("SERVER3", "IP", ip, "0.0.0.0");
    QCOMPARE(ip, QStringLiteral("0.0.0.0"));
    // After a read, IniValue holds the value that was returned, here the default.
    QCOMPARE(m_ini->IniValue(), QStringLiteral("0.0.0.0"));
    m_ini->ReadString("SERVER3", "PORT", port, "0");
    m_ini->ReadString("SERVER3", "SID", sid, "");
    QCOMPARE(port, QStringLiteral("0"));
    QCOMPARE(sid, QString());
    QCOMPARE(m_ini->IniSection(), QStringLiteral("SERVER3"));
    QCOMPARE(m_ini->IniIdent(), QStringLiteral("SID"));
    // Section and ident are those of the last call (SID); ReturnValue follows that call's empty
    // result.
    QCOMPARE(m_ini->ReturnValue(), QString());
    // Absent keys are written with their defaults in the order they were read, under one section,
    // with CRLF line ends.
    QCOMPARE(readAll(filePath()), QByteArray("[SERVER3]\r\nIP=0.0.0.0\r\nPORT=0\r\nSID=\r\n"));

    // Once there, the values are read and nothing more is written.
    m_ini->ReadString("server3", "ip", ip, "9.9.9.9");
    QCOMPARE(ip, QStringLiteral("0.0.0.0"));
    m_ini->ReadString("TRACE", "MSG", ip, "NORMAL");
    // An absent section is appended at the end of the file together with its key.
    QCOMPARE(readAll(filePath()), QByteArray("[SERVER3]\r\nIP=0.0.0.0\r\nPORT=0\r\nSID=\r\n[TRACE]\r\nMSG=NORMAL\r\n"));
}

void TestIniInfo::readsExistingValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("key in other case") << QByteArray("[SERVER3]\r\nsid=ORCL\r\n") << "ORCL";
    QTest::newRow("section in other case") << QByteArray("[Server3]\r\nSID=ORCL\r\n") << "ORCL";
    QTest::newRow("empty value is a value") << QByteArray("[SERVER3]\r\nSID=\r\n") << "";
    // Blanks around the key and around the value are dropped.
    QTest::newRow("blanks dropped") << QByteArray("[SERVER3]\r\nSID =   ORCL  \r\n") << "ORCL";
    // Surrounding double quotes are removed, but blanks inside them stay.
    QTest::newRow("quotes dropped") << QByteArray("[SERVER3]\r\nSID=\" ORCL \"\r\n") << " ORCL ";
    QTest::newRow("Korean UTF-8") << QByteArray("[SERVER3]\r\nSID=\xEB\xB3\xB8\xEC\x82\xAC\r\n") << QString::fromUtf8("\xEB\xB3\xB8\xEC\x82\xAC");
    // A file with LF line ends only is read as well.
    QTest::newRow("LF file") << QByteArray("[SERVER3]\nSID=ORCL\n") << "ORCL";
}

void TestIniInfo::readsExistingValues()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QVERIFY(write(filePath(), file));
    QString value = QStringLiteral("garbage");
    m_ini->ReadString("SERVER3", "SID", value, "DEFAULT");
    QCOMPARE(value, expected);
    QCOMPARE(m_ini->ReturnValue(), expected);
    QCOMPARE(readAll(filePath()), file); // a key found is never written
}

// A file edited on a Windows peer: comments, other sections and blank lines
// stay, CRLF stays, only the key's line changes.
void TestIniInfo::writeKeepsTheRestOfAWindowsFile()
{
    const QByteArray before = "; settings of the console\r\n"
                              "[SERVER3]\r\n"
                              "IP=10.1.1.1\r\n"
                              "PORT=1521\r\n"
                              "\r\n"
                              "[TRACE]\r\n"
                              "; DEBUG keeps failing statements\r\n"
                              "MSG=DEBUG\r\n";
    QVERIFY(write(filePath(), before));
    // The key is given in lower case, but the existing line keeps its spelling "IP" and only its
    // value changes.
    QVERIFY(m_ini->WriteString("SERVER3", "ip", "10.2.2.2"));
    QCOMPARE(m_ini->IniValue(), QStringLiteral("10.2.2.2"));
    // A new key goes after the last line of its section, here after the comment and MSG.
    QVERIFY(m_ini->WriteString("TRACE", "LINE", "3"));
    QString sid;
    // SID is absent and is written after PORT, before the blank line that ends the section.
    m_ini->ReadString("SERVER3", "SID", sid, "");
    QCOMPARE(readAll(filePath()), QByteArray("; settings of the console\r\n"
                                             "[SERVER3]\r\n"
                                             "IP=10.2.2.2\r\n"
                                             "PORT=1521\r\n"
                                             "SID=\r\n"
                                             "\r\n"
                                             "[TRACE]\r\n"
                                             "; DEBUG keeps failing statements\r\n"
                                             "MSG=DEBUG\r\n"
                                             "LINE=3\r\n"));
}

void TestIniInfo::valuesRoundTrip()
{
    QString got;
    const QString korean = QString::fromUtf8("\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4");
    QVERIFY(m_ini->WriteString("TRACE", "RESULT2", korean));
    m_ini->ReadString("TRACE", "RESULT2", got, "x");
    QCOMPARE(got, korean);

    // A statement with line breaks stays on its line and forges no key.
    QVERIFY(m_ini->WriteString("SERVER3", "IP", "10.0.0.1"));
    // Each CRLF in the value comes back as one space, so the value stays on its line and cannot
    // start a section or key; the IP read below keeps its value.
    QVERIFY(m_ini->WriteString("TRACE", "RESULT1", "UPDATE CM_STORE\r\n[SERVER3]\r\nIP=6.6.6.6"));
    m_ini->ReadString("TRACE", "RESULT1", got, "x");
    QCOMPARE(got, QStringLiteral("UPDATE CM_STORE [SERVER3] IP=6.6.6.6"));
    m_ini->ReadString("SERVER3", "IP", got, "x");
    QCOMPARE(got, QStringLiteral("10.0.0.1"));

    // Reads are cut to 2047 bytes.
    QVERIFY(m_ini->WriteString("TRACE", "RESULT1", QString(3000, QLatin1Char('s'))));
    m_ini->ReadString("TRACE", "RESULT1", got, "x");
    QCOMPARE(got, QString(2047, QLatin1Char('s')));

    // Another program's change is seen by the next call.
    QByteArray text = readAll(filePath());
    text.replace("IP=10.0.0.1", "IP=10.0.0.2");
    QVERIFY(write(filePath(), text));
    m_ini->ReadString("SERVER3", "IP", got, "x");
    QCOMPARE(got, QStringLiteral("10.0.0.2"));
}

// A place that cannot be written whoever runs the test: the folder is a file.
void TestIniInfo::unwritablePlaceGivesDefault()
{
    // A file named blocker takes the place of the folder, so nothing can be created below it,
    // whoever runs the test.
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QVERIFY(write(blocker, "keep"));
    std::unique_ptr<TIniInfo> ini(pointAt(blocker));
    QString value;
    ini->ReadString("SERVER3", "IP", value, "0.0.0.0");
    QCOMPARE(value, QStringLiteral("0.0.0.0"));
    QVERIFY(!ini->WriteString("SERVER3", "IP", "1.2.3.4"));
    QCOMPARE(readAll(blocker), QByteArray("keep"));
    // Nothing besides blocker was created in the temporary folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("blocker")});
}

void TestIniInfo::readOnlyFolderAndFile()
{
    const QString folder = m_dir->filePath(QStringLiteral("ro"));
    QVERIFY(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    const bool binds = permissionsBind(folder);
    if (binds) {
        std::unique_ptr<TIniInfo> ini(pointAt(folder));
        QString value;
        ini->ReadString("SERVER3", "IP", value, "0.0.0.0");
        QCOMPARE(value, QStringLiteral("0.0.0.0"));
        // The read gave the default but created no file in the read-only folder.
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    if (!binds)
        QSKIP("running as a user that permission bits do not stop (root): a read-only folder cannot be made");

    const QByteArray before = "[SERVER3]\r\nIP=10.1.1.1\r\n";
    QVERIFY(write(filePath(), before));
    ::chmod(QFile::encodeName(filePath()).constData(), 0444);
    QString value;
    // PORT is absent: the default comes back, and since the file cannot be written it stays
    // unchanged, as the last comparison shows.
    m_ini->ReadString("SERVER3", "PORT", value, "0");
    QCOMPARE(value, QStringLiteral("0"));
    m_ini->ReadString("SERVER3", "IP", value, "0.0.0.0");
    QCOMPARE(value, QStringLiteral("10.1.1.1"));
    // Writing to the read-only file returns false and leaves its bytes as they were.
    QVERIFY(!m_ini->WriteString("SERVER3", "IP", "10.9.9.9"));
    QCOMPARE(readAll(filePath()), before);
}

QTEST_GUILESS_MAIN(TestIniInfo)
#include "tst_IniInfo.moc"
