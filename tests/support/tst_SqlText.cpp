// The one quoting helper: what a value becomes inside a statement.
#include "support/SqlText.h"

#include <QTest>

class TestSqlText : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a value, the literal SqlQuote must make of it, and whether
    // SqlKeepsEveryCharacter reports that no character was dropped.
    void quotes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<bool>("keepsAll");

        const QChar nul(0);
        QTest::newRow("plain") << QStringLiteral("SEOUL01") << QStringLiteral("'SEOUL01'") << true;
        // A null QString still becomes a pair of quotes, not an empty result.
        QTest::newRow("empty") << QString() << QStringLiteral("''") << true;
        // Each single quote is doubled, so the value cannot end the literal early: the five quotes
        // here become ten.
        QTest::newRow("quotes doubled") << QStringLiteral("X' OR '1'='1") << QStringLiteral("'X'' OR ''1''=''1'")
                                        << true;
        QTest::newRow("Korean and a character beyond 16 bits kept")
            << QStringLiteral("강남점 \U0001F35C") << QStringLiteral("'강남점 \U0001F35C'") << true;
        QTest::newRow("tab and line breaks kept") << QStringLiteral("a\tb\r\nc") << QStringLiteral("'a\tb\r\nc'")
                                                  << true;
        // A NUL would end the statement for a reader of C strings: the quote
        // after it, and everything after that, would be lost.
        QTest::newRow("NUL dropped") << QStringLiteral("강") + nul + QStringLiteral("남")
                                     << QStringLiteral("'강남'") << false;
        // The NUL is dropped and the quote after it is still doubled, so the rest stays inside the
        // one literal.
        QTest::newRow("NUL before a quote") << QStringLiteral("a") + nul + QStringLiteral("' OR 1=1 --")
                                            << QStringLiteral("'a'' OR 1=1 --'") << false;
        // ESC, BEL and DEL are removed, but the printable text that followed ESC is kept.
        QTest::newRow("escape, bell, delete dropped") << QStringLiteral("\x1b[2Ja\x07\x7f") << QStringLiteral("'[2Ja'")
                                                      << false;
        QTest::newRow("C1 controls dropped") << QStringLiteral("a") + QChar(0x85) + QChar(0x9f) + QStringLiteral("b")
                                             << QStringLiteral("'ab'") << false;
        // Three NULs drop to nothing and give the same literal as the empty row, yet the check
        // reports false because characters were lost.
        QTest::newRow("only controls") << QString(3, nul) << QStringLiteral("''") << false;
    }

    void quotes()
    {
        QFETCH(QString, value);
        QFETCH(QString, literal);
        QFETCH(bool, keepsAll);
        QCOMPARE(SqlQuote(value), literal);
        QCOMPARE(SqlKeepsEveryCharacter(value), keepsAll);
    }
};

QTEST_APPLESS_MAIN(TestSqlText)
#include "tst_SqlText.moc"
