// The wait indicator: busy cursor and status text for the life of a scope, and
// the message box that interrupts a wait.
#include "support/MessageBox.h"
#include "support/WaitIndicator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {
// The shape of the cursor the application shows over its windows.
Qt::CursorShape shownCursor()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

bool overridden()
{
    return QGuiApplication::overrideCursor() != nullptr;
}
} // namespace

class TestWaitIndicator : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_seen.clear();
        TWaitIndicator::setStatusSink(this, [this](const QString& text) {
            m_seen << qMakePair(text, shownCursor());
        });
    }
    void cleanup() { TWaitIndicator::clearStatusSink(this); }

    void nestedWaitsShowTheInnermostAndRestoreOnAnException()
    {
        QVERIFY(!overridden());
        try {
            TWaitIndicator outer(QStringLiteral("목록"));
            QVERIFY(TWaitIndicator::waiting());
            QCOMPARE(shownCursor(), Qt::WaitCursor);
            {
                TWaitIndicator inner(QStringLiteral("매장"));
                QCOMPARE(TWaitIndicator::currentText(), QStringLiteral("매장"));
            }
            QCOMPARE(TWaitIndicator::currentText(), QStringLiteral("목록"));
            throw std::runtime_error("head office refused");
        } catch (const std::runtime_error&) {
        }
        QVERIFY(!TWaitIndicator::waiting());
        QVERIFY(!overridden());
        // The sink saw each text with the busy cursor already on, and the end.
        using Seen = QList<QPair<QString, Qt::CursorShape>>;
        QCOMPARE(m_seen, (Seen{{QStringLiteral("목록"), Qt::WaitCursor},
                               {QStringLiteral("매장"), Qt::WaitCursor},
                               {QStringLiteral("목록"), Qt::WaitCursor},
                               {QString(), Qt::ArrowCursor}}));
    }

    void onlyItsOwnerRemovesTheSink()
    {
        QObject other;
        TWaitIndicator::clearStatusSink(&other);
        { TWaitIndicator wait(QStringLiteral("로그인")); }
        QCOMPARE(m_seen.size(), 2);
        TWaitIndicator::clearStatusSink(this);
        { TWaitIndicator wait(QStringLiteral("로그인")); }
        QCOMPARE(m_seen.size(), 2);
    }

    // A box that interrupts a wait shows the normal cursor and its detail; the
    // busy cursor is back once it closes.
    void messageBoxInAWaitGetsTheNormalCursor()
    {
        TMessageBox::setAutoAnswer(false);
        TMessageBox::clearShown();
        Qt::CursorShape duringBox = Qt::BusyCursor;
        QString detail;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            duringBox = shownCursor();
            detail = box->detailedText();
            box->button(QMessageBox::Ok)->click();
        });
        TWaitIndicator wait(QStringLiteral("설치"));
        QCOMPARE(TMessageBox::show(nullptr, QStringLiteral("연결이 끊어졌습니다."), 1,
                                   QStringLiteral("connection lost\rnot connected")),
                 1);
        QCOMPARE(duringBox, Qt::ArrowCursor);
        QCOMPARE(detail, QStringLiteral("connection lost\nnot connected"));
        QCOMPARE(shownCursor(), Qt::WaitCursor);
        QCOMPARE(TMessageBox::shownDetails(), QStringList{QStringLiteral("connection lost\rnot connected")});
    }

private:
    QList<QPair<QString, Qt::CursorShape>> m_seen;
};

QTEST_MAIN(TestWaitIndicator)
#include "tst_WaitIndicator.moc"
