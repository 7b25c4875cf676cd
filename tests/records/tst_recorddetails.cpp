// What the detail panel derives from a record: number splits, the command on
// the button and the registry key of the hardware type.
#include "commands/KXRegEdit.h"
#include "records/RecordDetails.h"

#include <QTest>

using namespace RecordDetails;

// Checks the pure functions of RecordDetails and the starting key of TKXRegEdit. None of them
// needs a window or a session.
class TestRecordDetails : public QObject
{
    Q_OBJECT

private slots:
    // The parts are the first 3 characters, the next 2 and the rest. A short number leaves the
    // later parts short or empty, and there are three parts in every row.
    void bizNoSplits_data()
    {
        QTest::addColumn<QString>("bizNo");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("ten digits") << "1234567890" << QStringList{"123", "45", "67890"};
        QTest::newRow("eight digits") << "12345678" << QStringList{"123", "45", "678"};
        QTest::newRow("four digits") << "1234" << QStringList{"123", "4", ""};
        QTest::newRow("empty") << "" << QStringList{"", "", ""};
    }
    void bizNoSplits()
    {
        QFETCH(QString, bizNo);
        QFETCH(QStringList, parts);
        QCOMPARE(SplitBizNo(bizNo), parts);
    }

    // A dash or a blank separates parts and at most three parts are kept. Missing parts come back
    // as empty texts, so every row yields three.
    void telNoSplits_data()
    {
        QTest::addColumn<QString>("telNo");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("three parts") << "02-123-4567" << QStringList{"02", "123", "4567"};
        QTest::newRow("no separator") << "021234567" << QStringList{"021234567", "", ""};
        QTest::newRow("fourth part dropped") << "02-123-4567-89" << QStringList{"02", "123", "4567"};
        // Two separators in a row give an empty middle part instead of merging.
        QTest::newRow("two separators in a row") << "02--4567" << QStringList{"02", "", "4567"};
        QTest::newRow("a blank separates too") << "02 123-4567" << QStringList{"02", "123", "4567"};
        // A quoted part keeps its inner blank, and the quotes themselves are not part of the
        // result.
        QTest::newRow("quotes keep a part whole") << "\"02 1\"-23-4" << QStringList{"02 1", "23", "4"};
        QTest::newRow("trailing separator") << "02-" << QStringList{"02", "", ""};
        QTest::newRow("empty") << "" << QStringList{"", "", ""};
    }
    void telNoSplits()
    {
        QFETCH(QString, telNo);
        QFETCH(QStringList, parts);
        QCOMPARE(SplitTelNo(telNo), parts);
    }

    // For states 1 to 4 and 9 the caption is the hardware name, two carriage returns, 외식 and the
    // command word. Any other state returns the previous caption unchanged.
    void captionPerState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("caption");
        const QString previous = QStringLiteral("등록");
        QTest::newRow("1 install") << 1 << QStringLiteral("POS\r\r외식 설치 ");
        QTest::newRow("2 remove") << 2 << QStringLiteral("POS\r\r외식 제거 ");
        QTest::newRow("3 reinstall") << 3 << QStringLiteral("POS\r\r외식 재설치 ");
        QTest::newRow("4 re-remove") << 4 << QStringLiteral("POS\r\r외식 재제거 ");
        QTest::newRow("9 return-removal") << 9 << QStringLiteral("POS\r\r외식 반품제거 ");
        QTest::newRow("0 keeps the caption") << 0 << previous;
        QTest::newRow("5 keeps the caption") << 5 << previous;
    }
    void captionPerState()
    {
        QFETCH(int, state);
        QFETCH(QString, caption);
        QCOMPARE(InstallCaption(QStringLiteral("POS"), state, QStringLiteral("등록")), caption);
    }

    // Each command word has text between exactly one leading and one trailing blank, and no two
    // states share a word.
    void commandWordsAreDistinctAndPadded()
    {
        QStringList words;
        for (int state : {1, 2, 3, 4, 9}) {
            const QString w = CommandWord(state);
            QVERIFY(w.size() > 2);
            QVERIFY(w.startsWith(QLatin1Char(' ')) && !w.startsWith(QStringLiteral("  ")));
            QVERIFY(w.endsWith(QLatin1Char(' ')) && !w.endsWith(QStringLiteral("  ")));
            QVERIFY(!words.contains(w));
            words << w;
        }
    }

    // Hardware 3 maps to the Kds key and 4 to the Did key. Every other value shown, including a
    // negative one, maps to the default key.
    void registryKeyPerHardware_data()
    {
        QTest::addColumn<int>("hardware");
        QTest::addColumn<QString>("key");
        const QString def = QStringLiteral("CompanyName\\ProgramName\\Default");
        QTest::newRow("0") << 0 << def;
        QTest::newRow("1") << 1 << def;
        QTest::newRow("2") << 2 << def;
        QTest::newRow("3 kds") << 3 << QStringLiteral("CompanyName\\ProgramName\\Kds");
        QTest::newRow("4 did") << 4 << QStringLiteral("CompanyName\\ProgramName\\Did");
        QTest::newRow("5") << 5 << def;
        QTest::newRow("negative") << -3 << def;
    }
    void registryKeyPerHardware()
    {
        QFETCH(int, hardware);
        QFETCH(QString, key);
        QCOMPARE(RegistryKeyFor(hardware), key);
    }

    // The key can also be set by name through the Qt property system. setProperty returns true
    // because REGKEY is a declared property.
    void registryWriterStartsOnTheDefaultKey()
    {
        TKXRegEdit reg;
        QCOMPARE(reg.REGKEY(), QStringLiteral("CompanyName\\ProgramName\\Default"));
        QVERIFY(reg.setProperty("REGKEY", QStringLiteral("CompanyName\\ProgramName\\Kds")));
        QCOMPARE(reg.REGKEY(), QStringLiteral("CompanyName\\ProgramName\\Kds"));
    }
};

// The GUI-less main is enough here because no widget is created.
QTEST_GUILESS_MAIN(TestRecordDetails)
#include "tst_recorddetails.moc"
