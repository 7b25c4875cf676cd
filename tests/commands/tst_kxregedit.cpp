// The registry writer of the POS configuration over the file-backed store:
// the hex-split form on code-page-949 bytes, the exact bytes of each value,
// keys made with their parents, recursive erase, and refusals reported.
#include "commands/KXRegEdit.h"
#include "commands/PosConfiguration.h"
#include "platform/HexSplit.h"
#include "platform/Registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace reg = platform::registry;

class TestKXRegEdit : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        TKXRegEdit::useStoreRoot(m_root->path());
    }

    void hexSplitForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("form");
        QTest::newRow("abc") << "abc" << QByteArray("666123");
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("address of seven characters") << "1.2.3.4" << QByteArray("32323231E2E3E4");
        // Two bytes a letter in code page 949: four digits a letter.
        QTest::newRow("five Korean letters") << "한솥도시락" << QByteArray("CDBDBBBCBF71CC55D364");
        QTest::newRow("byte 0x0F keeps its zero") << "\x0F" << QByteArray("0F");
    }

    void hexSplitForm()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, form);
        TKXRegEdit reg;
        QVERIFY(reg.ExecHexWriteString(QStringLiteral("BN"), text));
        std::string stored;
        QCOMPARE(reg::readString(reg.REGKEY().toStdString(), "BN", stored), reg::Status::Ok);
        QCOMPARE(QByteArray::fromStdString(stored), form + QByteArray(1, '\0'));
        QCOMPARE(stored.size(), std::size_t(2 * TKXRegEdit::ansiBytes(text).size() + 1));
        QCOMPARE(reg.ExecHexReadString(QStringLiteral("BN")), text);
    }

    // A plain write stores exactly the bytes of the text; the caller's NUL is one
    // of them. The store's own folder is made by the first write.
    void plainWriteIntoMissingKey()
    {
        TKXRegEdit::useStoreRoot(m_root->filePath(QStringLiteral("not/yet")));
        TKXRegEdit reg;
        reg.setREGKEY(QStringLiteral("CompanyName\\ProgramName\\Kds"));
        QVERIFY(!reg::keyExists("CompanyName"));
        QVERIFY(reg.ExecWriteString(QStringLiteral("BC"), QStringLiteral("B001") + QChar(u'\0')));
        QVERIFY(reg.ExecWriteString(QStringLiteral("NONUL"), QStringLiteral("x")));
        std::string data;
        QCOMPARE(reg::readString("CompanyName\\ProgramName\\Kds", "BC", data), reg::Status::Ok);
        QCOMPARE(data, std::string("B001", 5));
        QCOMPARE(reg::readString("CompanyName\\ProgramName\\Kds", "NONUL", data), reg::Status::Ok);
        QCOMPARE(data, std::string("x"));
        // The store is readable by a person: a folder a key, a file a value.
        QVERIFY(QFile::exists(m_root->filePath(
            QStringLiteral("not/yet/HKEY_LOCAL_MACHINE/Software/CompanyName/ProgramName/Kds/BC.sz"))));
        QVERIFY(!reg::keyExists("CompanyName\\ProgramName\\Default"));
    }

    void eraseTakesEverySubkey()
    {
        TKXRegEdit reg;
        const std::string k = reg.REGKEY().toStdString();
        QVERIFY(reg.ExecWriteString(QStringLiteral("BC"), QStringLiteral("1")));
        for (const char* sub : {"\\A", "\\A\\B\\C", "\\Side"}) {
            QCOMPARE(reg::writeString(k + sub, "V", "v"), reg::Status::Ok);
        }
        reg::writeString("CompanyName\\ProgramName\\Did", "BC", "keep");
        // Not recursive: refused while subkeys are there.
        QVERIFY(!reg.ExecEraseKey(false));
        QVERIFY(reg::keyExists(k));
        QVERIFY(reg.ExecEraseKey(true));
        QVERIFY(!reg::keyExists(k));
        QVERIFY(reg::keyExists("CompanyName\\ProgramName\\Did"));
        // A key that is not there counts as erased.
        QVERIFY(reg.ExecEraseKey(true));
        QVERIFY(reg.ExecEraseKey(false));
    }

    void refusalsAreReported()
    {
        TKXRegEdit reg;
        QFile blocker(m_root->filePath(QStringLiteral("HKEY_LOCAL_MACHINE")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!reg.ExecWriteString(QStringLiteral("BC"), QStringLiteral("1")));
        QVERIFY(!reg.ExecHexWriteString(QStringLiteral("BN"), QStringLiteral("x")));
        QCOMPARE(reg.ExecHexReadString(QStringLiteral("BN")), QString());
        // A key path that would leave the store is no key at all.
        reg.setREGKEY(QStringLiteral("CompanyName\\..\\..\\..\\etc"));
        QVERIFY(!reg.ExecWriteString(QStringLiteral("BC"), QStringLiteral("1")));
    }

    // A character code page 949 cannot hold is refused before anything is
    // written: no stand-in '?' in the store, no value half of the seven.
    void textOutsideTheCodePageIsRefused()
    {
        TKXRegEdit reg;
        const QString cafe = QStringLiteral("Caf\u00e9 똠");
        QVERIFY(!reg.ExecWriteString(QStringLiteral("BC"), cafe));
        QVERIFY(!reg.ExecHexWriteString(QStringLiteral("BN"), cafe));
        QVERIFY(!reg::keyExists(reg.REGKEY().toStdString()));

        TInstallRecord record;
        record.brandIdx = QStringLiteral("101");
        record.brandNm = cafe;
        record.serverPwd = QStringLiteral("pw\u00e9");
        const QString refusal = PosConfiguration::Unwritable(record);
        QVERIFY(refusal.contains(QStringLiteral("BN")));
        QVERIFY(refusal.contains(QStringLiteral("'\u00e9'")));
        QVERIFY(!PosConfiguration::Write(reg, record));
        QVERIFY(!reg::keyExists(reg.REGKEY().toStdString()));
        // A password's characters are not shown.
        record.brandNm = QStringLiteral("똠얌국수집");
        QVERIFY(!PosConfiguration::Unwritable(record).contains(QStringLiteral("pw")));
        QVERIFY(PosConfiguration::Unwritable(record).contains(QStringLiteral("SVRPD")));
        QVERIFY(!PosConfiguration::Write(reg, record));
        QVERIFY(!reg::keyExists(reg.REGKEY().toStdString()));
    }

    void hexReadIsLenient_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("odd length: last digit ignored") << QByteArray("6661235") << QByteArray("abc");
        QTest::newRow("stops at the first NUL") << QByteArray("6612\0" "77", 7) << QByteArray("ab");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void hexReadIsLenient()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, bytes);
        TKXRegEdit reg;
        QCOMPARE(reg::writeString(reg.REGKEY().toStdString(), "SVR", stored.toStdString()), reg::Status::Ok);
        QCOMPARE(reg.ExecHexReadString(QStringLiteral("SVR")), QString::fromLatin1(bytes));
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
};

QTEST_MAIN(TestKXRegEdit)
#include "tst_kxregedit.moc"
