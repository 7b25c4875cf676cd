// The brand pick dialog against the demo world: divisions, franchises of a
// division, brands of a franchise, the two searches and the ways out.
#include "HeadOfficeFixture.h"
#include "records/OraQuery.h"
#include "records/U_BrandSelect.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {
// Returns the field's value as text for every row of the query, in row order.
QStringList column(const TOraQuery* q, const char* field)
{
    QStringList out;
    const int f = q->fieldIndex(QLatin1String(field));
    for (int i = 0; i < q->RecordCount(); ++i) {
        out << q->value(i, f).toString();
    }
    return out;
}

// Returns the text of each radio button under SelectBrandType, in the order findChildren returns
// them.
QStringList divisions(const TfmBrandSelect& d)
{
    QStringList out;
    for (QRadioButton* b : d.SelectBrandType->findChildren<QRadioButton*>()) {
        out << b->text();
    }
    return out;
}
} // namespace

// One head-office fixture is started in initTestCase and used by every test. The tests that change
// control rules or tables undo them before they end.
class TestBrandSelect : public QObject
{
    Q_OBJECT

    std::unique_ptr<HeadOfficeFixture> ho;

private slots:
    void initTestCase()
    {
        ho = std::make_unique<HeadOfficeFixture>(QStringLiteral("DEMO-PC"));
        QVERIFY2(ho->start(), qPrintable(ho->errorString()));
        QVERIFY2(ho->session() && ho->session()->Connected(), qPrintable(ho->errorString()));
    }
    void cleanupTestCase() { ho.reset(); }
    // Clears the recorded messages before each test, so the empty and single-message checks only
    // see that test's messages.
    void init()
    {
        TMessageBox::clearShown();
        TMessageBox::setAutoAnswer(true);
    }

    // The dialog opens on the first division and its first franchise, with that franchise's brands
    // already loaded.
    void opensOnTheFirstDivisionAndFranchise()
    {
        TfmBrandSelect d(ho->session());
        QCOMPARE(d.windowTitle(), QStringLiteral("브랜드 선택"));
        d.show();
        // Showing the dialog puts the selected division's name in front of the title.
        QCOMPARE(d.windowTitle(), QStringLiteral("외식 브랜드 선택"));
        QCOMPARE(d.size(), QSize(593, 560));
        QCOMPARE(divisions(d), QStringList{"외식"}); // the retail division is not offered
        QCOMPARE(d.SelectBrandTypeIndex(), 0);
        // The hidden ServiceGubun combo holds the division code 01 for the only offered division.
        QCOMPARE(d.ServiceGubun->itemData(0).toString(), QStringLiteral("01"));
        QVERIFY(d.ServiceGubun->isHidden());
        QCOMPARE(d.OptionGubun->currentText(), QStringLiteral("브랜드"));
        QCOMPARE(d.LblTitle->text(), QStringLiteral("브랜드명"));
        // The franchises of the division appear in this order, and SERVER_NM is carried along with
        // them.
        QCOMPARE(column(d.QueryFranchise, "FRANCHISE_NM"), (QStringList{"바다식품", "옛날국수", "한솥푸드"}));
        QCOMPARE(column(d.QueryFranchise, "SERVER_NM").first(), QStringLiteral("외식2서버"));
        QCOMPARE(column(d.QueryBrand, "BRAND_NM"), QStringList{"바다횟집"});
        QCOMPARE(d.FrnachiseGrid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("프랜차이즈명"));
        QCOMPARE(d.BrandGrid->columnWidth(1), 227);

        // Each franchise row brings its brands, use flags as stored.
        d.FrnachiseGrid->setCurrentIndex(d.FrnachiseGrid->model()->index(2, 0));
        QCOMPARE(column(d.QueryBrand, "BRAND_NM"), (QStringList{"Pizza House", "한솥도시락", "한솥비빔"}));
        QCOMPARE(column(d.QueryBrand, "BRAND_USE"), (QStringList{"Y", "Y", "N"}));
        d.FrnachiseGrid->setCurrentIndex(d.FrnachiseGrid->model()->index(1, 0));
        QCOMPARE(column(d.QueryBrand, "BRAND_NM"), QStringList{"국수나라"});
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }

    // Option 0 searches franchises and option 1 searches brands. Each search empties the search
    // field afterwards.
    void searches()
    {
        TfmBrandSelect d(ho->session());
        d.show();

        // Franchise search that finds nothing: no franchise, every brand.
        d.OptionGubun->setCurrentIndex(0);
        QCOMPARE(d.LblTitle->text(), QStringLiteral("프랜차이즈명"));
        // Blanks around the text are dropped, and Return in the field starts the search like
        // BtnSearch. With no franchise found, the brand list holds all 7 brands.
        d.OptionFranchise->setText(QStringLiteral(" 없는본사 "));
        QTest::keyClick(d.OptionFranchise, Qt::Key_Return);
        QVERIFY(d.OptionFranchise->text().isEmpty());
        QCOMPARE(d.FranchiseCount(), 0);
        QCOMPARE(d.BrandCount(), 7);

        // Franchise search inside the division.
        d.OptionFranchise->setText(QStringLiteral("한솥"));
        d.BtnSearch->click();
        QCOMPARE(column(d.QueryFranchise, "FRANCHISE_NM"), QStringList{"한솥푸드"});
        QCOMPARE(d.BrandCount(), 3);

        // Brand search: every division, Latin case ignored, franchise list empty.
        d.OptionGubun->setCurrentIndex(1);
        d.OptionFranchise->setText(QStringLiteral("마트"));
        d.BtnSearch->click();
        QVERIFY(d.OptionFranchise->text().isEmpty());
        QCOMPARE(d.FranchiseCount(), 0);
        QCOMPARE(column(d.QueryBrand, "BRAND_NM"), QStringList{"동네마트"});
        d.OptionFranchise->setText(QStringLiteral("house"));
        d.BtnSearch->click();
        // Lower-case input finds Pizza House, whose index is B003.
        QCOMPARE(column(d.QueryBrand, "BRAND_IDX"), QStringList{"B003"});

        // Control characters typed into the search are dropped, in both searches.
        d.OptionFranchise->setText(QStringLiteral("ho") + QChar(0) + QStringLiteral("use\x1b"));
        d.BtnSearch->click();
        QCOMPARE(column(d.QueryBrand, "BRAND_IDX"), QStringList{"B003"});
        d.OptionGubun->setCurrentIndex(0);
        d.OptionFranchise->setText(QStringLiteral("한") + QChar(0) + QStringLiteral("솥"));
        d.BtnSearch->click();
        QCOMPARE(column(d.QueryFranchise, "FRANCHISE_NM"), QStringList{"한솥푸드"});
        QVERIFY(TMessageBox::shownTexts().isEmpty());
        // Back to the brand search for the quote check below.
        d.OptionGubun->setCurrentIndex(1);

        // A quote is searched for literally.
        d.OptionFranchise->setText(QStringLiteral("O'"));
        d.BtnSearch->click();
        // A search with a quote finds nothing and shows no message.
        QCOMPARE(d.BrandCount(), 0);
        QVERIFY(TMessageBox::shownTexts().isEmpty());

        // OK without a brand row does nothing.
        d.BtnOK->click();
        QVERIFY(d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(d.BrandIdx.isEmpty());
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }

    // Return on the brand grid accepts with the current row. Row 1 of 한솥푸드's brands is B001.
    void enterOnABrandRowEndsWithOk()
    {
        TfmBrandSelect d(ho->session());
        d.show();
        d.FrnachiseGrid->setCurrentIndex(d.FrnachiseGrid->model()->index(2, 0));
        d.BrandGrid->setCurrentIndex(d.BrandGrid->model()->index(1, 0));
        QTest::keyClick(d.BrandGrid, Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.BrandIdx, QStringLiteral("B001"));
        QCOMPARE(d.BrandNm, QStringLiteral("한솥도시락"));
        // -1 means a list is closed, unlike 0 for an open list without rows.
        QCOMPARE(d.FranchiseCount(), -1); // closing closed the lists
        QCOMPARE(d.BrandCount(), -1);
    }

    // A double click on the blank area under the rows also accepts, using the current brand row.
    void doubleClickBelowTheRowsTakesTheCurrentBrand()
    {
        TfmBrandSelect d(ho->session());
        d.show();
        d.FrnachiseGrid->setCurrentIndex(d.FrnachiseGrid->model()->index(2, 0));
        d.BrandGrid->setCurrentIndex(d.BrandGrid->model()->index(1, 0));
        // Five pixels above the bottom of the viewport. The next line checks that no row lies
        // there.
        const QPoint blank(5, d.BrandGrid->viewport()->height() - 5);
        QVERIFY(!d.BrandGrid->indexAt(blank).isValid());
        QTest::mouseDClick(d.BrandGrid->viewport(), Qt::LeftButton, {}, blank);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.BrandIdx, QStringLiteral("B001"));
    }

    // Without a session no division or list is loaded and OK does nothing. bsSkinButton2 is the
    // button that cancels.
    void withoutHeadOfficeOnlyCancelEnds()
    {
        TfmBrandSelect d(nullptr);
        d.show();
        QVERIFY(divisions(d).isEmpty());
        QCOMPARE(d.FranchiseCount(), -1);
        QCOMPARE(d.BrandCount(), -1);
        d.BtnOK->click();
        QVERIFY(d.isVisible());
        d.bsSkinButton2->click();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }

    // A refused brand statement shows its message and closes the brand list, but the dialog stays
    // open for another try.
    void databaseErrorKeepsTheDialogOpen()
    {
        TfmBrandSelect d(ho->session());
        d.show();
        QString error;
        QVERIFY(sendHeadOfficeControl(ho->session()->database(),
                                      {QStringLiteral("fail-on=FROM ECM_BRAND EB"), QStringLiteral("fail-text=brands refused")},
                                      &error));
        d.OptionFranchise->setText(QStringLiteral("한솥"));
        d.BtnSearch->click();
        // Cleared before the checks, so a failing check cannot leave the rule in place for later
        // tests.
        sendHeadOfficeControl(ho->session()->database(), {QStringLiteral("clear")}, &error);
        QVERIFY(d.isVisible());
        QCOMPARE(TMessageBox::shownTexts().size(), 1);
        QVERIFY(TMessageBox::shownTexts().first().contains(QStringLiteral("brands refused")));
        QCOMPARE(d.BrandCount(), -1);
        // The next search works; the franchise rows reload brands again.
        d.OptionGubun->setCurrentIndex(0);
        d.BtnSearch->click();
        QCOMPARE(d.FranchiseCount(), 3);
        d.FrnachiseGrid->setCurrentIndex(d.FrnachiseGrid->model()->index(2, 0));
        QCOMPARE(d.BrandCount(), 3);
    }

    // The dialog works on its own session, and the rule drops the connection while the brand
    // statement runs.
    void lostConnectionIsLeftToTheWindow()
    {
        auto lost = ho->newSession(QStringLiteral("lost"));
        TfmBrandSelect d(lost.get());
        d.show();
        QString error;
        QVERIFY(sendHeadOfficeControl(ho->session()->database(), {QStringLiteral("drop-on=FROM ECM_BRAND EB")}, &error));
        d.OptionFranchise->setText(QStringLiteral("한솥"));
        d.BtnSearch->click();
        sendHeadOfficeControl(ho->session()->database(), {QStringLiteral("clear")}, &error);
        QVERIFY(d.isVisible());
        // A dropped connection shows no message here. The joined texts are printed if one does
        // appear.
        QVERIFY2(TMessageBox::shownTexts().isEmpty(), qPrintable(TMessageBox::shownTexts().join('|')));
        QCOMPARE(d.BrandCount(), -1);
    }

    // A division added with OPTION_SEQ 0 comes before 외식, and the radio group gets one column per
    // division.
    void divisionsInTheirOrder()
    {
        auto admin = ho->newSession(QStringLiteral("admin"));
        QSqlQuery q(admin->database());
        QVERIFY(admin->exec(q, QStringLiteral("INSERT INTO SYSTEM_OPTION_LIST (OPTION_TYPE, OPTION_CD, OPTION_NM, "
                                              "OPTION_NM1, OPTION_SEQ) VALUES ('POS_DIVISION', '07', '급식', 'SERVICE', 0)")));
        TfmBrandSelect d(ho->session());
        d.show();
        QCOMPARE(divisions(d), (QStringList{"급식", "외식"}));
        QCOMPARE(d.SelectBrandTypeColumns(), 2);
        // The first division has no franchise: the brand list shows every brand.
        QCOMPARE(d.FranchiseCount(), 0);
        QCOMPARE(d.BrandCount(), 7);
        // Clicking the second division loads its three franchises.
        d.findChildren<QRadioButton*>().at(1)->click();
        QCOMPARE(d.FranchiseCount(), 3);
        // Removes the added division so later tests see only 외식 again.
        QVERIFY(admin->exec(q, QStringLiteral("DELETE FROM SYSTEM_OPTION_LIST WHERE OPTION_TYPE='POS_DIVISION' "
                                              "AND OPTION_CD='07'")));
    }
};

QTEST_MAIN(TestBrandSelect)
#include "tst_brandselect.moc"
