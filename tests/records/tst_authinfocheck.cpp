// The store confirmation: the typed store name, owner name and business number
// are checked in order, each wrong value is reported with its message and focus.
#include "records/RecordsController.h"
#include "records/U_AuthInfoCheck.h"
#include "support/ByteDelay.h"
#include "support/MessageBox.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
struct Typed
{
    QString store, ceo, biz1, biz2, biz3;
};

// A record panel without head office, enough to run ConfirmStore.
struct Panel
{
    QWidget window;
    QGroupBox* installer = new QGroupBox(&window);
    QGroupBox* grid = new QGroupBox(&window);
    QGroupBox* install = new QGroupBox(&window);
    TByteDelay delay;
    std::unique_ptr<TRecordsController> records;

    Panel()
    {
        installer->setGeometry(0, 0, 881, 173);
        grid->setGeometry(0, 173, 881, 245);
        install->setGeometry(0, 418, 881, 197);
        delay.setDuration(0);
        TRecordsContext ctx;
        ctx.dialogParent = &window;
        ctx.byteDelay = &delay;
        records = std::make_unique<TRecordsController>(installer, grid, install, ctx);
        window.resize(881, 636);
        window.show();
    }
};
} // namespace

class TestAuthInfoCheck : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TMessageBox::clearShown();
        TMessageBox::setAutoAnswer(true);
    }
    void cleanup() { TfmAuthInfoCheck::setShownHook(nullptr); }

    void checksInOrder_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("ceo");
        QTest::addColumn<QString>("biz1");
        QTest::addColumn<QString>("biz2");
        QTest::addColumn<QString>("biz3");
        QTest::addColumn<QString>("message"); // empty: confirmed
        QTest::addColumn<QString>("focus");

        const QString storeMsg = QStringLiteral("매장명을 확인해주십시오.");
        const QString ceoMsg = QStringLiteral("대표자명을 확인해주십시오.");
        const QString bizMsg = QStringLiteral("사업자번호를 확인해주십시오.");
        QTest::newRow("exact") << "Kim's 김밥 Cafe" << "홍길동" << "123" << "45" << "67890" << "" << "";
        QTest::newRow("Latin case and surrounding blanks ignored")
            << "  kim'S 김밥 CAFE\t" << " 홍길동 " << "123" << "45" << "67890" << "" << "";
        QTest::newRow("Korean inner blank counts") << "Kim's 김 밥 Cafe" << "홍길동" << "123" << "45" << "67890"
                                                   << storeMsg << "EditStoreNMV";
        QTest::newRow("only the first of two differences")
            << "Kim's 김밥 Cafe" << "홍길순" << "999" << "45" << "67890" << ceoMsg << "EditCeoNmV";
        QTest::newRow("business number part 1") << "Kim's 김밥 Cafe" << "홍길동" << "124" << "45" << "67890"
                                                << bizMsg << "EditBizNo1V";
        QTest::newRow("business number part 2") << "Kim's 김밥 Cafe" << "홍길동" << "123" << "4" << "67890"
                                                << bizMsg << "EditBizNo2V";
        QTest::newRow("business number part 3") << "Kim's 김밥 Cafe" << "홍길동" << "123" << "45" << ""
                                                << bizMsg << "EditBizNo3V";
    }
    void checksInOrder()
    {
        QFETCH(QString, store);
        QFETCH(QString, ceo);
        QFETCH(QString, biz1);
        QFETCH(QString, biz2);
        QFETCH(QString, biz3);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        Panel panel;
        QString focused;
        bool stillOpen = false;
        TfmAuthInfoCheck::setShownHook([&](TfmAuthInfoCheck& d) {
            QCOMPARE(d.EditStoreNM->text(), QStringLiteral("Kim's 김밥 Cafe"));
            QCOMPARE(d.EditBizNo3->text(), QStringLiteral("67890"));
            d.EditStoreNMV->setText(store);
            d.EditCeoNmV->setText(ceo);
            d.EditBizNo1V->setText(biz1);
            d.EditBizNo2V->setText(biz2);
            d.EditBizNo3V->setText(biz3);
            QTest::mouseClick(d.BtnOK, Qt::LeftButton);
            stillOpen = d.isVisible();
            if (d.focusWidget()) {
                focused = d.focusWidget()->objectName();
            }
            if (stillOpen) {
                // The typed values stay for the next try.
                QCOMPARE(d.EditStoreNMV->text(), store);
                d.BtnCancel->click();
            }
        });
        const bool confirmed = panel.records->ConfirmStore(QStringLiteral("S1"), QStringLiteral("Kim's 김밥 Cafe"),
                                                           QStringLiteral("홍길동"), QStringLiteral("1234567890"));
        QCOMPARE(confirmed, message.isEmpty());
        QCOMPARE(stillOpen, !message.isEmpty());
        QCOMPARE(TMessageBox::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(focused, focus);
            QCOMPARE(TMessageBox::shownKinds(), QList<int>{1});
        }
    }

    void emptyOwnerAndShortBusinessNumber()
    {
        Panel panel;
        TfmAuthInfoCheck::setShownHook([](TfmAuthInfoCheck& d) {
            QVERIFY(d.EditCeoNm->text().isEmpty());
            QCOMPARE(d.EditBizNo3->text(), QStringLiteral("678"));
            d.EditStoreNMV->setText(QStringLiteral("김밥"));
            d.EditCeoNmV->setText(QStringLiteral("   "));
            d.EditBizNo1V->setText(QStringLiteral("123"));
            d.EditBizNo2V->setText(QStringLiteral("45"));
            d.EditBizNo3V->setText(QStringLiteral("678"));
            d.BtnOK->click();
            if (d.isVisible()) {
                d.BtnCancel->click();
            }
        });
        QVERIFY(panel.records->ConfirmStore(QStringLiteral("S1"), QStringLiteral("김밥"), QString(),
                                            QStringLiteral("12345678")));
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }

    void secondDifferenceOnNextPressAndCancel()
    {
        Panel panel;
        QStringList afterFirst;
        TfmAuthInfoCheck::setShownHook([&](TfmAuthInfoCheck& d) {
            d.EditStoreNMV->setText(QStringLiteral("틀림"));
            d.EditCeoNmV->setText(QStringLiteral("틀림"));
            d.BtnOK->click();
            afterFirst = TMessageBox::shownTexts();
            d.EditStoreNMV->setText(QStringLiteral("김밥"));
            d.BtnOK->click();
            d.BtnCancel->click();
        });
        QVERIFY(!panel.records->ConfirmStore(QStringLiteral("S1"), QStringLiteral("김밥"), QStringLiteral("홍"),
                                             QStringLiteral("1234567890")));
        QCOMPARE(afterFirst, QStringList{QStringLiteral("매장명을 확인해주십시오.")});
        QCOMPARE(TMessageBox::shownTexts(),
                 (QStringList{QStringLiteral("매장명을 확인해주십시오."), QStringLiteral("대표자명을 확인해주십시오.")}));
    }

    void typedBusinessNumberPartsAreLimited()
    {
        TfmAuthInfoCheck d(nullptr);
        d.show();
        QTest::keyClicks(d.EditBizNo1V, QStringLiteral("12345"));
        QTest::keyClicks(d.EditBizNo2V, QStringLiteral("12345"));
        QTest::keyClicks(d.EditBizNo3V, QStringLiteral("1234567"));
        QCOMPARE(d.EditBizNo1V->text(), QStringLiteral("123"));
        QCOMPARE(d.EditBizNo2V->text(), QStringLiteral("12"));
        QCOMPARE(d.EditBizNo3V->text(), QStringLiteral("12345"));
        QCOMPARE(d.windowTitle(), QStringLiteral("매장 확인"));
        QCOMPARE(d.size(), QSize(464, 613));
        // Without head office the information groups stay empty.
        QVERIFY(d.InfoStoreName->text().isEmpty());
        QVERIFY(d.InfoMUse->text().isEmpty());
    }
};

QTEST_MAIN(TestAuthInfoCheck)
#include "tst_authinfocheck.moc"
