// The store confirmation: the typed store name, owner name and business number
// are checked in order, each wrong value is reported with its message and focus.
#include "HeadOfficeFixture.h"
#include "RecordsTestPanel.h"
#include "records/RecordsController.h"
#include "records/U_AuthInfoCheck.h"
#include "support/MessageBox.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>


// Each test slot builds its own panel or dialog. The head-office fixture in ho is shared by
// headOfficeGroups and headOfficeErrorEndsTheConfirmation and is created by whichever of them runs
// first.
class TestAuthInfoCheck : public QObject
{
    Q_OBJECT

    std::unique_ptr<HeadOfficeFixture> ho; // started by the first test that needs head office

private slots:
    // Runs once after the last test function. Resetting an empty unique_ptr does nothing, so this
    // also holds when no head-office test ran.
    void cleanupTestCase() { ho.reset(); }
    // Runs before every test function and before every data row, so shownTexts() and shownKinds()
    // only hold what the current row caused.
    void init()
    {
        TMessageBox::clearShown();
        TMessageBox::setAutoAnswer(true);
    }
    // Runs after every test function and row. Most hooks capture the test's locals by reference,
    // so a hook left set would reach dead variables the next time a dialog is shown.
    void cleanup() { TfmAuthInfoCheck::setShownHook(nullptr); }

    // One row per typed combination against the record "Kim's 김밥 Cafe", owner 홍길동, number
    // 1234567890, which the dialog splits into 123, 45 and 67890. The message column must equal
    // the dialog's text exactly, and focus is the object name of the field that should hold focus
    // afterwards.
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
        // Every typed value equals the record, so the dialog closes, ConfirmStore returns true and
        // no message is shown.
        QTest::newRow("exact") << "Kim's 김밥 Cafe" << "홍길동" << "123" << "45" << "67890" << "" << "";
        // Store name and owner still match after surrounding blanks, including the tab, are
        // dropped and Latin letters are compared without case.
        QTest::newRow("Latin case and surrounding blanks ignored")
            << "  kim'S 김밥 CAFE\t" << " 홍길동 " << "123" << "45" << "67890" << "" << "";
        // Only surrounding blanks are ignored, so the blank inside 김 밥 makes the store name differ
        // and focus goes to EditStoreNMV.
        QTest::newRow("Korean inner blank counts") << "Kim's 김 밥 Cafe" << "홍길동" << "123" << "45" << "67890"
                                                   << storeMsg << "EditStoreNMV";
        // The owner and business number part 1 are both wrong, but only the owner is reported. The
        // store, owner and number are checked in that order and checking stops at the first
        // difference.
        QTest::newRow("only the first of two differences")
            << "Kim's 김밥 Cafe" << "홍길순" << "999" << "45" << "67890" << ceoMsg << "EditCeoNmV";
        // Each of the three number parts is compared with its own piece of the split record number
        // and brings focus to its own field.
        QTest::newRow("business number part 1") << "Kim's 김밥 Cafe" << "홍길동" << "124" << "45" << "67890"
                                                << bizMsg << "EditBizNo1V";
        QTest::newRow("business number part 2") << "Kim's 김밥 Cafe" << "홍길동" << "123" << "4" << "67890"
                                                << bizMsg << "EditBizNo2V";
        // An empty third part differs from 67890 and gets the same business-number message as
        // parts 1 and 2.
        QTest::newRow("business number part 3") << "Kim's 김밥 Cafe" << "홍길동" << "123" << "45" << ""
                                                << bizMsg << "EditBizNo3V";
    }
    // The hook runs while ConfirmStore has the dialog on screen. It types the row's values,
    // presses OK with a real mouse click, then records whether the dialog stayed open and which
    // widget has focus. If the dialog is still open, the hook cancels so ConfirmStore can return.
    void checksInOrder()
    {
        QFETCH(QString, store);
        QFETCH(QString, ceo);
        QFETCH(QString, biz1);
        QFETCH(QString, biz2);
        QFETCH(QString, biz3);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        // There is no head-office session, so only the values handed to ConfirmStore fill the
        // dialog.
        RecordsTestPanel panel(nullptr);
        QString focused;
        bool stillOpen = false;
        TfmAuthInfoCheck::setShownHook([&](TfmAuthInfoCheck& d) {
            // The read-only basic fields show the record: the store name as given and the third
            // piece of 1234567890.
            QCOMPARE(d.EditStoreNM->text(), QStringLiteral("Kim's 김밥 Cafe"));
            QCOMPARE(d.EditBizNo3->text(), QStringLiteral("67890"));
            d.EditStoreNMV->setText(store);
            d.EditCeoNmV->setText(ceo);
            d.EditBizNo1V->setText(biz1);
            d.EditBizNo2V->setText(biz2);
            d.EditBizNo3V->setText(biz3);
            QTest::mouseClick(d.BtnOK, Qt::LeftButton);
            // Read at once after the click. A wrong value leaves the dialog open, and a full match
            // closes it.
            stillOpen = d.isVisible();
            // focusWidget() can be null, and then focused stays empty.
            if (d.focusWidget()) {
                focused = d.focusWidget()->objectName();
            }
            if (stillOpen) {
                // The typed values stay for the next try.
                QCOMPARE(d.EditStoreNMV->text(), store);
                // Without this the dialog would stay open and ConfirmStore would not return.
                // Cancelling is what makes it return false for the failing rows.
                d.BtnCancel->click();
            }
        });
        // The arguments are the store index, store name, owner name and business number of the
        // record being confirmed.
        const bool confirmed = panel.records->ConfirmStore(QStringLiteral("S1"), QStringLiteral("Kim's 김밥 Cafe"),
                                                           QStringLiteral("홍길동"), QStringLiteral("1234567890"));
        QCOMPARE(confirmed, message.isEmpty());
        QCOMPARE(stillOpen, !message.isEmpty());
        // A failing press shows exactly one message and a confirmed press shows none.
        QCOMPARE(TMessageBox::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(focused, focus);
            // All three checks report their single message with kind 1.
            QCOMPARE(TMessageBox::shownKinds(), QList<int>{1});
        }
    }

    // The record has a null owner and an eight-digit number, which the dialog splits into 123, 45
    // and 678. Three typed blanks count as an empty owner, so the confirmation succeeds without
    // any message.
    void emptyOwnerAndShortBusinessNumber()
    {
        RecordsTestPanel panel(nullptr);
        TfmAuthInfoCheck::setShownHook([](TfmAuthInfoCheck& d) {
            QVERIFY(d.EditCeoNm->text().isEmpty());
            QCOMPARE(d.EditBizNo3->text(), QStringLiteral("678"));
            d.EditStoreNMV->setText(QStringLiteral("김밥"));
            // Trimming turns the three blanks into an empty text, which matches the empty owner.
            d.EditCeoNmV->setText(QStringLiteral("   "));
            d.EditBizNo1V->setText(QStringLiteral("123"));
            d.EditBizNo2V->setText(QStringLiteral("45"));
            d.EditBizNo3V->setText(QStringLiteral("678"));
            d.BtnOK->click();
            // Only reached if the press did not confirm. Cancelling then lets ConfirmStore return
            // false, so the QVERIFY below reports it.
            if (d.isVisible()) {
                d.BtnCancel->click();
            }
        });
        QVERIFY(panel.records->ConfirmStore(QStringLiteral("S1"), QStringLiteral("김밥"), QString(),
                                            QStringLiteral("12345678")));
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }

    // Pressing OK again checks again from the start. After the store name is corrected, the owner
    // becomes the first difference, and the messages of both presses build up in order.
    void secondDifferenceOnNextPressAndCancel()
    {
        RecordsTestPanel panel(nullptr);
        QStringList afterFirst;
        TfmAuthInfoCheck::setShownHook([&](TfmAuthInfoCheck& d) {
            d.EditStoreNMV->setText(QStringLiteral("틀림"));
            d.EditCeoNmV->setText(QStringLiteral("틀림"));
            d.BtnOK->click();
            // A copy taken between the two presses shows that the first press reported the store
            // name alone.
            afterFirst = TMessageBox::shownTexts();
            d.EditStoreNMV->setText(QStringLiteral("김밥"));
            d.BtnOK->click();
            d.BtnCancel->click();
        });
        // The record owner is 홍, so the typed 틀림 stays wrong after the store name is corrected.
        // Cancel then ends with false.
        QVERIFY(!panel.records->ConfirmStore(QStringLiteral("S1"), QStringLiteral("김밥"), QStringLiteral("홍"),
                                             QStringLiteral("1234567890")));
        QCOMPARE(afterFirst, QStringList{QStringLiteral("매장명을 확인해주십시오.")});
        QCOMPARE(TMessageBox::shownTexts(),
                 (QStringList{QStringLiteral("매장명을 확인해주십시오."), QStringLiteral("대표자명을 확인해주십시오.")}));
    }

    // The ten labels are read in pairs: name, then use text, for the store, franchise, brand,
    // sales branch and managing branch.
    void headOfficeGroups_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QStringList>("shown"); // store, use, franchise, use, brand, use, sales, use, managing, use
        // A closed store whose franchise is open. Its sales and managing branch are the same
        // branch.
        QTest::newRow("closed store of an open franchise")
            << "S0005" << QStringList{"한솥비빔 신촌점", "폐점", "한솥푸드", "개점", "한솥비빔", "폐점", "서울총판", "개점", "서울총판", "개점"};
        // The sales branch and the managing branch differ for this store.
        QTest::newRow("managed by another branch")
            << "S0004" << QStringList{"Pizza House 종로점", "개점", "한솥푸드", "개점", "Pizza House", "개점", "강북지점", "개점", "부산총판", "개점"};
        QTest::newRow("closed franchise and brand")
            << "S0006" << QStringList{"국수나라 삭제점", "폐점", "옛날국수", "폐점", "국수나라", "폐점", "강남지점", "개점", "강남지점", "개점"};
        // An unknown index with a quote in it. Every group stays empty and no message is shown, as
        // checked at the end.
        QTest::newRow("no such store: groups stay empty") << "S9'9" << QStringList{"", "", "", "", "", "", "", "", "", ""};
    }
    // Head office fills the information groups of the dialog, while the basic fields keep the
    // record's values.
    void headOfficeGroups()
    {
        QFETCH(QString, store);
        QFETCH(QStringList, shown);
        // The fixture is created on first use and kept for the other head-office test.
        if (!ho) {
            ho = std::make_unique<HeadOfficeFixture>(QStringLiteral("DEMO-PC"));
        }
        // start() is called on every row, including when the fixture already exists from an
        // earlier row.
        QVERIFY2(ho->start(), qPrintable(ho->errorString()));
        QVERIFY2(ho->session() && ho->session()->Connected(), qPrintable(ho->errorString()));

        RecordsTestPanel panel(ho->session());
        QStringList actual;
        QString tel, addr, basicStore;
        // The hook only reads what was shown and cancels, so every row expects ConfirmStore to
        // return false.
        TfmAuthInfoCheck::setShownHook([&](TfmAuthInfoCheck& d) {
            actual = QStringList{d.InfoStoreName->text(), d.InfoStoreUse->text(), d.InfoFranchiseNM->text(),
                                 d.InfoFranchiseUse->text(), d.InfoBrandNM->text(), d.InfoBrandUse->text(),
                                 d.InfoBName->text(), d.InfoBUse->text(), d.InfoMName->text(), d.InfoMUse->text()};
            tel = d.InfoStoreTelNo->text();
            addr = d.InfoFranchiseAddr->text();
            basicStore = d.EditStoreNM->text();
            d.BtnCancel->click();
        });
        // The record's own values fill the basic information, whatever head office holds.
        QVERIFY(!panel.records->ConfirmStore(store, QStringLiteral("기록의 매장"), QStringLiteral("대표"),
                                             QStringLiteral("1234567890")));
        QCOMPARE(actual, shown);
        QCOMPARE(basicStore, QStringLiteral("기록의 매장"));
        // The telephone number and address are only compared for the closed store S0005.
        if (store == QLatin1String("S0005")) {
            QCOMPARE(tel, QStringLiteral("02-312-1005"));
            QCOMPARE(addr, QStringLiteral("서울특별시 서초구 강남대로 101"));
        }
        // Neither a known nor an unknown store shows a message.
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }

    // Each row gives a head-office control rule and a text the one shown message must contain. An
    // empty text means no message is expected.
    void headOfficeErrorEndsTheConfirmation_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message"); // empty: none
        // The fail-text sent along with the rule is what the shown message is expected to contain.
        QTest::newRow("statement refused") << "fail-on=STORE_USE_TEXT" << "store refused";
        // A lost connection is worded by the main window, not here.
        QTest::newRow("connection lost") << "drop-on=STORE_USE_TEXT" << "";
    }

    // The panel works on its own new session, while the control commands go over the fixture's
    // main session.
    void headOfficeErrorEndsTheConfirmation()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        if (!ho) {
            ho = std::make_unique<HeadOfficeFixture>(QStringLiteral("DEMO-PC"));
        }
        QVERIFY2(ho->start(), qPrintable(ho->errorString()));
        QVERIFY2(ho->session() && ho->session()->Connected(), qPrintable(ho->errorString()));
        auto session = ho->newSession(QStringLiteral("confirmation"));
        RecordsTestPanel panel(session.get());
        // Stays false when the head-office error ends ConfirmStore before the dialog is shown.
        bool shown = false;
        TfmAuthInfoCheck::setShownHook([&](TfmAuthInfoCheck& d) {
            shown = true;
            d.BtnCancel->click();
        });
        QString error;
        // The failure rule is installed before ConfirmStore, together with the fail-text that the
        // refused row expects in its message.
        QVERIFY(sendHeadOfficeControl(ho->session()->database(), {failure, QStringLiteral("fail-text=store refused")},
                                      &error));
        const bool confirmed = panel.records->ConfirmStore(QStringLiteral("S0001"), QStringLiteral("한솥도시락 강남점"),
                                                           QStringLiteral("홍길동"), QStringLiteral("1208512345"));
        // Cleared before any check, because a failing QVERIFY returns at once and would leave the
        // rule active for later tests.
        sendHeadOfficeControl(ho->session()->database(), {QStringLiteral("clear")}, &error);
        QVERIFY(!confirmed);
        QVERIFY(!shown);
        // Zero messages for the lost connection and one for the refused statement.
        QCOMPARE(TMessageBox::shownTexts().size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QVERIFY(TMessageBox::shownTexts().first().contains(message));
        }
    }

    // The dialog is built directly here, not through ConfirmStore.
    void typedBusinessNumberPartsAreLimited()
    {
        TfmAuthInfoCheck d(nullptr);
        d.show();
        // keyClicks types like a user. Input beyond 3, 2 and 5 characters is dropped, matching the
        // pieces of a ten-digit number such as 123-45-67890.
        QTest::keyClicks(d.EditBizNo1V, QStringLiteral("12345"));
        QTest::keyClicks(d.EditBizNo2V, QStringLiteral("12345"));
        QTest::keyClicks(d.EditBizNo3V, QStringLiteral("1234567"));
        QCOMPARE(d.EditBizNo1V->text(), QStringLiteral("123"));
        QCOMPARE(d.EditBizNo2V->text(), QStringLiteral("12"));
        QCOMPARE(d.EditBizNo3V->text(), QStringLiteral("12345"));
        QCOMPARE(d.windowTitle(), QStringLiteral("매장 확인"));
        // The dialog has this exact size when shown.
        QCOMPARE(d.size(), QSize(464, 613));
        // Without head office the information groups stay empty.
        QVERIFY(d.InfoStoreName->text().isEmpty());
        QVERIFY(d.InfoMUse->text().isEmpty());
    }
};

// QTEST_MAIN creates the QApplication that the widgets in these tests need.
QTEST_MAIN(TestAuthInfoCheck)
#include "tst_authinfocheck.moc"
