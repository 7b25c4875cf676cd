// Wiping Qt buffers that held a secret.
#include "support/SecretText.h"

#include <QTest>

class TestSecretText : public QObject
{
    Q_OBJECT

private slots:
    // The storage stays with the object until it goes, so what it holds after
    // the wipe can be looked at.
    void wipesWhatItAloneHolds()
    {
        QByteArray bytes = QByteArray("marker-") + QByteArray::number(42);
        const char* storage = bytes.constData();
        const qsizetype n = bytes.size();
        WipeSecret(bytes);
        QVERIFY(bytes.isEmpty());
        QCOMPARE(QByteArray(storage, n), QByteArray(n, '\0'));

        QString text = QStringLiteral("비밀-") + QString::number(42);
        const QChar* chars = text.constData();
        const qsizetype m = text.size();
        WipeSecret(text);
        QVERIFY(text.isEmpty());
        QCOMPARE(QString(chars, m), QString(m, QChar(0)));
    }

    // Another holder still uses a shared buffer: it keeps its text.
    void sharedBufferIsOnlyLetGo()
    {
        QString text = QStringLiteral("marker-") + QString::number(7);
        const QString other = text;
        WipeSecret(text);
        QVERIFY(text.isEmpty());
        QCOMPARE(other, QStringLiteral("marker-7"));

        QByteArray literal = QByteArrayLiteral("static");
        WipeSecret(literal); // read-only storage: never written
        QVERIFY(literal.isEmpty());
        QCOMPARE(QByteArrayLiteral("static"), QByteArray("static"));
    }
};

QTEST_APPLESS_MAIN(TestSecretText)
#include "tst_SecretText.moc"
