// The record list against the head-office stand-in's demo world, logged in as
// the Seoul branch (V0100) on the computer DEMO-PC: which slots each filter
// lists, in which order, the suggestions, the brand pick and the detail panel.
#include "HeadOfficeFixture.h"
#include "RecordsTestPanel.h"
#include "records/OptionControls.h"
#include "records/OraQuery.h"
#include "records/QueryTableModel.h"
#include "records/U_AuthInfoCheck.h"
#include "records/U_BrandSelect.h"
#include "support/MessageBox.h"
#include "WaitRecorder.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {
// RecordListCount() is -1 while the list is closed, so a closed list yields an empty list here.
QStringList listedSlots(const TRecordsController& r)
{
    QStringList out;
    const int field = r.OraQuery2->fieldIndex(QStringLiteral("AUTHCONFIRM_IDX"));
    for (int i = 0; i < r.RecordListCount(); ++i) {
        out << r.OraQuery2->value(i, field).toString();
    }
    return out;
}

// Sets filter controls the way the window does itself: without running the list.
void quietly(RecordsTestPanel& p, const std::function<void()>& change)
{
    // Turned back on right after the change, so later control changes run the list again.
    p.filterEvents = false;
    change();
    p.filterEvents = true;
}

// The basic view's slots in list order. The full view adds A0004 and A0007, which belong to other
// computers.
const QStringList defaultSlots{"A0011", "A0012", "A0001", "A0020", "A0003", "A0002", "A0017", "A0006", "A0013"};
const QStringList fullViewSlots{"A0011", "A0012", "A0001", "A0004", "A0020", "A0003", "A0002",
                                "A0017", "A0006", "A0007", "A0013"};
} // namespace

// One head-office fixture serves all tests. Each test builds a fresh RecordsTestPanel on its
// session.
class TestRecordList : public QObject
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
    // Clears the recorded messages before each test or row, so the empty-message checks only see
    // what that test caused.
    void init()
    {
        TMessageBox::clearShown();
        TMessageBox::setAutoAnswer(true);
    }
    // Clears both dialog hooks, so a hook set by one test does not answer the dialogs of the next.
    void cleanup()
    {
        TfmBrandSelect::setShownHook(nullptr);
        TfmAuthInfoCheck::setShownHook(nullptr);
    }

    // Every wait for head office shows the busy cursor and says what it waits
    // for; both go once it ends.
    void waitsSayWhatTheyWaitFor_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("record list") << "list" << "설치 목록을 불러오는 중입니다...";
        QTest::newRow("option lists") << "options" << "선택 항목을 불러오는 중입니다...";
        QTest::newRow("store suggestions") << "suggestions" << "매장 목록을 불러오는 중입니다...";
        QTest::newRow("brand dialog") << "brands" << "브랜드 목록을 불러오는 중입니다...";
        QTest::newRow("store confirmation") << "store" << "매장 정보를 불러오는 중입니다...";
    }

    // Every action ends without a dialog waiting, because both hooks cancel at once. The recorder
    // watches all waits from its construction to the checks.
    void waitsSayWhatTheyWaitFor()
    {
        QFETCH(QString, action);
        QFETCH(QString, text);
        RecordsTestPanel p(ho->session());
        TRecordsController& r = *p.records;
        WaitRecorder waits;
        TfmBrandSelect::setShownHook([](TfmBrandSelect& d) { d.bsSkinButton2->click(); });
        TfmAuthInfoCheck::setShownHook([](TfmAuthInfoCheck& d) { d.BtnCancel->click(); });
        if (action == QLatin1String("list")) {
            QVERIFY(r.RefreshRecordList());
        } else if (action == QLatin1String("options")) {
            QVERIFY(r.LoadFilterOptions());
        } else if (action == QLatin1String("suggestions")) {
            // Set quietly so the text does not run the list before the suggestions are dropped
            // down.
            quietly(p, [&] { r.EditStoreName->setText(QStringLiteral("종로")); });
            r.OptionStoreNameDropDown();
            QVERIFY(r.OptionStoreName->count() > 0);
        } else if (action == QLatin1String("brands")) {
            r.BtnBrandSelectClick();
        } else {
            r.ConfirmStore(QStringLiteral("S0001"), QStringLiteral("한솥도시락 강남점"), QStringLiteral("홍길동"),
                           QStringLiteral("1208512345"));
        }
        // shownBusy is given the exact text the row expects for its wait.
        QVERIFY2(waits.shownBusy(text), qPrintable(text));
        QVERIFY(waits.ended());
        QVERIFY2(TMessageBox::shownTexts().isEmpty(), qPrintable(TMessageBox::shownTexts().join('|')));
    }

    // While the head-office session is closed the controls that need it are
    // off; back on, the command button follows the list again.
    void headOfficeControlsOffWhileTheSessionIsClosed()
    {
        RecordsTestPanel p(ho->session());
        TRecordsController& r = *p.records;
        QVERIFY(r.RefreshRecordList());
        QVERIFY(r.BtnInstall->isEnabled());
        // The nine widgets below must all be in the list of controls that depend on head office.
        const QList<QWidget*> controls = r.headOfficeControls();
        for (QWidget* c : {static_cast<QWidget*>(r.OptionAuthState), static_cast<QWidget*>(r.bsSkinComboBox3),
                           static_cast<QWidget*>(r.OptionHardware), static_cast<QWidget*>(r.EditBrandName),
                           static_cast<QWidget*>(r.BtnBrandSelect), static_cast<QWidget*>(r.EditStoreName),
                           static_cast<QWidget*>(r.OptionStoreName), static_cast<QWidget*>(r.bsSkinButton1),
                           static_cast<QWidget*>(r.BtnInstall)}) {
            QVERIFY2(controls.contains(c), qPrintable(c->objectName()));
        }
        r.setHeadOfficeControlsEnabled(false);
        for (QWidget* c : controls) {
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        }
        // While the controls are off, the button shows the plain 등록 caption even though a row is
        // current.
        QCOMPARE(qobject_cast<TCaptionButton*>(r.BtnInstall)->shownCaption(), QStringLiteral("등록"));
        // The grid is not among these controls and stays usable.
        QVERIFY(r.DBAdvGrid1->isEnabled());

        r.setHeadOfficeControlsEnabled(true);
        for (QWidget* c : controls) {
            QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
        }
        // After the list is closed, turning the controls back on leaves the command button off,
        // because no row is current, while the refresh button comes back on.
        r.CloseRecordList();
        r.setHeadOfficeControlsEnabled(false);
        r.setHeadOfficeControlsEnabled(true);
        QVERIFY(!r.BtnInstall->isEnabled());
        QVERIFY(r.bsSkinButton1->isEnabled());
    }

    void optionListsAndDefaultView()
    {
        RecordsTestPanel p(ho->session());
        TRecordsController& r = *p.records;
        // -1 shows the record list has never been opened.
        QCOMPARE(r.RecordListCount(), -1);
        QVERIFY(r.LoadFilterOptions());
        QVERIFY(p.filterEvents);
        // Filling the combos does not run the list, and filterEvents is on again afterwards.
        QCOMPARE(r.RecordListCount(), -1); // filling the lists ran nothing

        QStringList states, codes;
        for (int i = 0; i < r.OptionAuthState->count(); ++i) {
            states << r.OptionAuthState->itemText(i);
            // Item 0 is the placeholder and has an empty code. The other items carry the state
            // codes 1 to 4 and 9.
            codes << OptionCodes::CodeAt(r.OptionAuthState, i);
        }
        QCOMPARE(states, (QStringList{"선택하세요", "설치대기", "설치완료", "제거완료", "재설치완료", "반납"}));
        QCOMPARE(codes, (QStringList{"", "1", "2", "3", "4", "9"}));
        QCOMPARE(r.OptionAuthState->currentIndex(), 0);
        QCOMPARE(r.OptionHardware->count(), 6);
        QCOMPARE(r.OptionHardware->itemText(0), QStringLiteral("선택하세요"));
        // Hardware item 4 has code 3, which the rows of filters_data refer to as 테이블오더.
        QCOMPARE(OptionCodes::CodeAt(r.OptionHardware, 4), QStringLiteral("3"));
        QCOMPARE(r.bsSkinComboBox3->currentText(), QStringLiteral("기본 보기"));

        // States 1 to 4 only, this computer's and unbound slots, the Seoul tree
        // only (never Busan's S0003), each slot once although 강남점 is sold and
        // managed inside the tree, POS numbers sorted as text (01, 10, 2).
        QVERIFY(r.RefreshRecordList());
        QCOMPARE(listedSlots(r), defaultSlots);
        // The grid's model has as many rows as the query holds.
        QCOMPARE(r.OraDataSource1->rowCount(), defaultSlots.size());
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }

    // The grid has twelve columns with their own widths and alignment, and it cannot be edited.
    void gridColumns()
    {
        RecordsTestPanel p(ho->session());
        TRecordsController& r = *p.records;
        QVERIFY(r.RefreshRecordList());
        QAbstractItemModel* m = r.DBAdvGrid1->model();
        QStringList headers;
        for (int c = 0; c < m->columnCount(); ++c) {
            headers << m->headerData(c, Qt::Horizontal).toString();
        }
        QCOMPARE(headers, (QStringList{"프랜차이즈명", "브랜드명", "매장명", "H/W 타입", "포스번호", "설치상태", "생성날자",
                                       "담당자", "컴퓨터이름", "주소", "영업점", "관리점"}));
        QCOMPARE(r.DBAdvGrid1->columnWidth(0), 152);
        QCOMPARE(r.DBAdvGrid1->columnWidth(11), 244);
        QCOMPARE(m->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold(), true);
        // The address in column 9 is left aligned, while the store name in column 2 is centred.
        QCOMPARE(m->index(0, 9).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignLeft));
        QCOMPARE(m->index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignHCenter));
        QCOMPARE(r.DBAdvGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
        // Row 0 is A0011 of Pizza House 종로점.
        QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("Pizza House 종로점"));
        QCOMPARE(m->index(0, 3).data().toString(), QStringLiteral("키오스크"));
        QCOMPARE(m->index(0, 4).data().toString(), QStringLiteral("01"));
        QCOMPARE(m->index(0, 6).data().toString(), QStringLiteral("2023-07-02 09:00:00"));
        QCOMPARE(m->index(0, 10).data().toString(), QStringLiteral("강북지점"));
        QCOMPARE(m->index(0, 11).data().toString(), QStringLiteral("부산총판"));
        // The store's CREATE_DATE comes second and is named CREATE_DATE_1; a
        // store column outside the list is not exposed.
        QCOMPARE(r.OraQuery2->FieldText(QStringLiteral("CREATE_DATE")), QStringLiteral("2023-07-02 09:00:00"));
        QCOMPARE(r.OraQuery2->FieldText(QStringLiteral("CREATE_DATE_1")), QStringLiteral("2021-01-05 14:00:00"));
        // Store columns that are not part of the list's fields give -1.
        QCOMPARE(r.OraQuery2->fieldIndex(QStringLiteral("DELETE_YN")), -1);
    }

    // state, view and hardware are item positions in their combos, not codes. State item 5 is code
    // 9 and item 2 is code 2.
    void filters_data()
    {
        QTest::addColumn<int>("state");    // item of OptionAuthState
        QTest::addColumn<int>("view");     // item of bsSkinComboBox3
        QTest::addColumn<int>("hardware"); // item of OptionHardware
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("full view adds other computers' slots") << 0 << 1 << 0 << "" << "" << fullViewSlots;
        QTest::newRow("state 9 alone") << 5 << 1 << 0 << "" << "" << QStringList{"A0005", "A0018"};
        // The state 9 filter gives the same two slots in both views.
        QTest::newRow("state 9, basic view") << 5 << 0 << 0 << "" << "" << QStringList{"A0005", "A0018"};
        QTest::newRow("state 2") << 2 << 1 << 0 << "" << "" << QStringList{"A0020", "A0002", "A0007", "A0013"};
        QTest::newRow("hardware 테이블오더") << 0 << 1 << 4 << "" << "" << QStringList{"A0004"};
        QTest::newRow("store: Latin in any case") << 0 << 0 << 0 << "pIZZA" << "" << QStringList{"A0011", "A0012"};
        QTest::newRow("store: Korean inside the name") << 0 << 0 << 0 << " 강남 " << ""
                                                       << QStringList{"A0001", "A0020", "A0003", "A0002"};
        // The store-name filter keeps the inner blank, and no store has a blank between 한솥 and
        // 도시락.
        QTest::newRow("store: Korean exactly") << 0 << 0 << 0 << "한솥 도시락" << "" << QStringList{};
        // A quote is searched for as itself. No slot matches and no message is shown.
        QTest::newRow("store: a quote is literal") << 0 << 1 << 0 << "'" << "" << QStringList{};
        // A % typed by the user passes through as a wildcard, so 한솥…강남 matches the 강남 stores.
        QTest::newRow("store: % is a wildcard") << 0 << 0 << 0 << "한솥%강남" << ""
                                                << QStringList{"A0001", "A0020", "A0003", "A0002"};
        // Blanks alone are trimmed to nothing and leave the default list.
        QTest::newRow("store: blanks only are no filter") << 0 << 0 << 0 << "   " << "" << defaultSlots;
        QTest::newRow("brand: Latin in any case") << 0 << 0 << 0 << "" << "house" << QStringList{"A0011", "A0012"};
        QTest::newRow("brand: Korean inside") << 0 << 1 << 0 << "" << "비빔" << QStringList{"A0013"};
        QTest::newRow("brand: a quote is literal") << 0 << 0 << 0 << "" << "O'Brien" << QStringList{};
        // Control characters typed into a field are dropped, not sent: the list
        // is the one of the text without them.
        const QChar nul(0);
        // With the NUL removed the filter is 강남, giving the same four slots as the row without it.
        QTest::newRow("store: NUL inside") << 0 << 0 << 0 << QStringLiteral("강") + nul + QStringLiteral("남") << ""
                                           << QStringList{"A0001", "A0020", "A0003", "A0002"};
        QTest::newRow("store: NUL before a quote") << 0 << 1 << 0 << QString(nul) + QStringLiteral("'") << ""
                                                   << QStringList{};
        QTest::newRow("brand: NUL, escape and delete")
            << 0 << 0 << 0 << "" << QStringLiteral("ho") + nul + QStringLiteral("us\x1b\x7f" "e") << QStringList{"A0011", "A0012"};
        QTest::newRow("store and brand: NUL in both") << 0 << 1 << 0 << QStringLiteral("신") + nul + QStringLiteral("촌")
                                                      << QStringLiteral("비") + nul + QStringLiteral("빔") << QStringList{"A0013"};
    }
    // The options are loaded first so the item positions of the row exist. The changes are made
    // quietly so that only RefreshRecordList runs the list.
    void filters()
    {
        QFETCH(int, state);
        QFETCH(int, view);
        QFETCH(int, hardware);
        QFETCH(QString, store);
        QFETCH(QString, brand);
        QFETCH(QStringList, expected);

        RecordsTestPanel p(ho->session());
        TRecordsController& r = *p.records;
        QVERIFY(r.LoadFilterOptions());
        quietly(p, [&] {
            r.OptionAuthState->setCurrentIndex(state);
            r.bsSkinComboBox3->setCurrentIndex(view);
            r.OptionHardware->setCurrentIndex(hardware);
            r.EditStoreName->setText(store);
            r.EditBrandName->setText(brand);
        });
        QVERIFY(r.RefreshRecordList());
        QVERIFY(r.IsRecordListOpen());
        QCOMPARE(listedSlots(r), expected);
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }

    // While filterEvents is on, every combo change runs the list again. A quiet change does not.
    void changesRunTheListOnlyWhileEventsAreOn()
    {
        RecordsTestPanel p(ho->session());
        TRecordsController& r = *p.records;
        QVERIFY(r.LoadFilterOptions());
        QVERIFY(r.RefreshRecordList());

        r.bsSkinComboBox3->setCurrentIndex(1);
        QCOMPARE(listedSlots(r), fullViewSlots);
        r.OptionHardware->setCurrentIndex(4);
        QCOMPARE(listedSlots(r), QStringList{"A0004"});
        // State 9 together with hardware 테이블오더 matches nothing, but the list is open with 0 rows.
        r.OptionAuthState->setCurrentIndex(5); // 반납, with hardware 테이블오더
        QCOMPARE(r.RecordListCount(), 0);

        quietly(p, [&] { r.OptionHardware->setCurrentIndex(0); });
        QCOMPARE(r.RecordListCount(), 0); // not run

        // Typing alone never runs it; Enter in the brand field does.
        r.EditStoreName->insert(QStringLiteral("논현")); // as typed
        QCOMPARE(r.RecordListCount(), 0);
        QTest::keyClick(r.EditBrandName, Qt::Key_Return);
        QCOMPARE(listedSlots(r), QStringList{"A0018"});
        // The refresh button runs the same filters and lists the same slot.
        r.bsSkinButton1->click();
        QCOMPARE(listedSlots(r), QStringList{"A0018"});
    }

    // Return in the store field drops down matching stores instead of filtering at once. What
    // happens when the drop-down closes depends on how many stores it offers and whether one was
    // picked.
    void storeNameSuggestions()
    {
        RecordsTestPanel p(ho->session());
        TRecordsController& r = *p.records;
        QVERIFY(r.LoadFilterOptions());
        QVERIFY(r.RefreshRecordList());

        // Several suggestions: none is taken unless the installer picks one.
        // They honour the tree, the division and the deletion mark, and need no
        // slot (선릉점 has none that lists).
        r.EditStoreName->setText(QStringLiteral("한솥"));
        QTest::keyClick(r.EditStoreName, Qt::Key_Return);
        // While the suggestions are open, the edit field is hidden behind them.
        QVERIFY(r.OptionStoreName->isPoppedUp());
        QVERIFY(r.EditStoreName->isHidden());
        QStringList names;
        for (int i = 0; i < r.OptionStoreName->count(); ++i) {
            names << r.OptionStoreName->itemText(i);
        }
        QCOMPARE(names, (QStringList{"한솥도시락 강남점", "한솥도시락 논현점", "한솥도시락 선릉점", "한솥도시락 역삼점",
                                     "한솥비빔 신촌점"}));
        // With several suggestions, none is current until the installer picks one.
        QCOMPARE(r.OptionStoreName->currentIndex(), -1);
        QTest::keyClick(r.OptionStoreName->view(), Qt::Key_Escape);
        // The field comes back after the popup closes. QTRY polls the event loop until the check
        // holds or times out.
        QTRY_VERIFY(!r.EditStoreName->isHidden());
        QCOMPARE(r.EditStoreName->text(), QStringLiteral("한솥"));
        QCOMPARE(listedSlots(r), defaultSlots); // not run

        // A pick in the list is taken when it closes, and the list runs.
        QTest::keyClick(r.EditStoreName, Qt::Key_Return);
        QVERIFY(r.OptionStoreName->isPoppedUp());
        // Row 1 is 한솥도시락 논현점. Return takes it as the store text and runs the list.
        r.OptionStoreName->view()->setCurrentIndex(r.OptionStoreName->model()->index(1, 0));
        QTest::keyClick(r.OptionStoreName->view(), Qt::Key_Return);
        QTRY_COMPARE(r.EditStoreName->text(), QStringLiteral("한솥도시락 논현점"));
        QVERIFY(!r.EditStoreName->isHidden());
        QCOMPARE(listedSlots(r), QStringList{"A0017"});

        // One suggestion is taken when the list closes, and the list runs; the
        // state filter does not narrow the suggestions.
        quietly(p, [&] { r.OptionAuthState->setCurrentIndex(5); });
        r.EditStoreName->setText(QStringLiteral("종로"));
        QTest::keyClick(r.EditStoreName, Qt::Key_Return);
        QCOMPARE(r.OptionStoreName->count(), 1);
        // A single suggestion is taken on close even without a pick. State 9 still applies to the
        // list run afterwards, which is why 0 rows come back.
        r.OptionStoreName->hidePopup();
        QTRY_COMPARE(r.EditStoreName->text(), QStringLiteral("Pizza House 종로점"));
        QVERIFY(p.filterEvents);
        QCOMPARE(r.RecordListCount(), 0); // state 9 of that store: none
        quietly(p, [&] { r.OptionAuthState->setCurrentIndex(0); });

        // A NUL typed into the store name or the brand reaches no statement.
        r.EditStoreName->setText(QStringLiteral("종") + QChar(0) + QStringLiteral("로"));
        r.EditBrandName->setText(QStringLiteral("Pi") + QChar(0) + QStringLiteral("zza"));
        QTest::keyClick(r.EditStoreName, Qt::Key_Return);
        // The NULs are removed from both fields before the suggestion statement runs, and 종로 again
        // finds its one store.
        QCOMPARE(r.OptionStoreName->count(), 1);
        QCOMPARE(r.OptionStoreName->itemText(0), QStringLiteral("Pizza House 종로점"));
        QTest::keyClick(r.OptionStoreName->view(), Qt::Key_Escape);
        QTRY_VERIFY(!r.EditStoreName->isHidden());
        // Cleared quietly so the brand field does not run the list before the blanks case.
        quietly(p, [&] { r.EditBrandName->clear(); });

        // Blanks and Enter: the list runs without a store-name filter.
        r.EditStoreName->setText(QStringLiteral("  "));
        QTest::keyClick(r.EditStoreName, Qt::Key_Return);
        // With only blanks in the field, no suggestion list opens and the list runs unfiltered.
        QVERIFY(!r.OptionStoreName->isPoppedUp());
        QCOMPARE(listedSlots(r), defaultSlots);
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }

    // A brand taken from the dialog filters by its index. Once the text is edited, the field
    // filters by a name pattern again.
    void brandPickFiltersByIndexUntilTheTextChanges()
    {
        RecordsTestPanel p(ho->session());
        TRecordsController& r = *p.records;
        QVERIFY(r.LoadFilterOptions());
        QVERIFY(r.RefreshRecordList());

        // The hook calls the dialog's slots directly: a brand search for 한솥도시락, then OK on its
        // first row.
        TfmBrandSelect::setShownHook([](TfmBrandSelect& d) {
            d.OptionGubun->setCurrentIndex(1);
            d.OptionFranchise->setText(QStringLiteral("한솥도시락"));
            d.BtnSearchClick();
            d.BtnOKClick();
        });
        r.BtnBrandSelect->click();
        QCOMPARE(r.EditBrandName->text(), QStringLiteral("한솥도시락"));
        QCOMPARE(r.EditBrandName->BrandIdx, QStringLiteral("B001"));
        QVERIFY(r.OraQuery2->SQL().contains(QStringLiteral("AND EB.BRAND_IDX='B001' ")));
        // All slots of brand B001 in the tree, in list order.
        QCOMPARE(listedSlots(r), (QStringList{"A0001", "A0020", "A0003", "A0002", "A0017", "A0006"}));

        // One letter less: a name pattern from now on.
        r.EditBrandName->setFocus();
        // Moves the cursor to the end without selecting, so Backspace removes only the last
        // character.
        r.EditBrandName->end(false);
        QTest::keyClick(r.EditBrandName, Qt::Key_Backspace);
        // Any edit of the text drops the picked index.
        QVERIFY(r.EditBrandName->BrandIdx.isEmpty());
        QTest::keyClick(r.EditBrandName, Qt::Key_Return);
        // The name filter puts % on both sides of the upper-cased text, and the index condition is
        // gone.
        QVERIFY(r.OraQuery2->SQL().contains(QStringLiteral("AND UPPER(EB.BRAND_NM) LIKE '%한솥도시%' ")));
        QVERIFY(!r.OraQuery2->SQL().contains(QStringLiteral("EB.BRAND_IDX=")));

        // Cancel leaves the field and the list as they were.
        const QString sql = r.OraQuery2->SQL();
        // bsSkinButton2 cancels the dialog here.
        TfmBrandSelect::setShownHook([](TfmBrandSelect& d) { d.bsSkinButton2->click(); });
        r.BtnBrandSelectClick();
        QCOMPARE(r.EditBrandName->text(), QStringLiteral("한솥도시"));
        QCOMPARE(r.OraQuery2->SQL(), sql);
        QVERIFY(r.IsRecordListOpen());
    }

    // The detail panel is filled from the current row of the list. The command button caption and
    // the registry key of p.authReg follow that row.
    void detailPanelFollowsTheRow()
    {
        RecordsTestPanel p(ho->session());
        TRecordsController& r = *p.records;
        // Before any list is open, the button shows 등록 and is off.
        QCOMPARE(r.BtnInstall->text(), QStringLiteral("등록"));
        QVERIFY(!r.BtnInstall->isEnabled());
        QVERIFY(r.LoadFilterOptions());
        QVERIFY(r.RefreshRecordList());

        // Row 0: A0011 of Pizza House 종로점, 키오스크 (2), state 1.
        QVERIFY(r.BtnInstall->isEnabled());
        QCOMPARE(r.EditStoreNM->text(), QStringLiteral("Pizza House 종로점"));
        QCOMPARE(r.EditCeoNm->text(), QStringLiteral("이피자"));
        QCOMPARE(r.EditFranchiseNm->text(), QStringLiteral("한솥푸드"));
        QCOMPARE(r.EditBrandNM->text(), QStringLiteral("Pizza House"));
        QCOMPARE(r.EditMngEmployeeNM->text(), QStringLiteral("서해운"));
        // The business number 1018545678 of this store comes out as 3, 2 and 5 characters.
        QCOMPARE((QStringList{r.EditBizNo1->text(), r.EditBizNo2->text(), r.EditBizNo3->text()}),
                 (QStringList{"101", "85", "45678"}));
        // The telephone number is split at its separators into three fields.
        QCOMPARE((QStringList{r.EditTelNo1->text(), r.EditTelNo2->text(), r.EditTelNo3->text()}),
                 (QStringList{"02", "733", "1004"}));
        QCOMPARE(r.EditAddr->text(), QStringLiteral("서울특별시 종로구 종로 1"));
        QCOMPARE(r.EditStoreIdx->text(), QStringLiteral("S0004"));
        QCOMPARE(r.EditConfirmIdx->text(), QStringLiteral("A0011"));
        QVERIFY(r.EditStoreIdx->isHidden() && r.EditConfirmIdx->isHidden());
        QCOMPARE(r.EditComputer->text(), QStringLiteral("DEMO-PC"));
        // The caption joins the hardware name, two carriage returns, 외식 and the command word for
        // state 1.
        QCOMPARE(r.BtnInstall->text(), QStringLiteral("키오스크\r\r외식 설치 "));
        // Hardware 2 uses the default key.
        QCOMPARE(p.authReg.REGKEY(), QStringLiteral("CompanyName\\ProgramName\\Default"));

        // A move in the grid: A0012, 일반 POS, state 3.
        r.DBAdvGrid1->setCurrentIndex(r.DBAdvGrid1->model()->index(1, 0));
        // Moving the grid moves the query's current record, and the panel follows it.
        QCOMPARE(r.OraQuery2->RecNo(), 1);
        QCOMPARE(r.EditConfirmIdx->text(), QStringLiteral("A0012"));
        QCOMPARE(r.BtnInstall->text(), QStringLiteral("일반 POS\r\r외식 재설치 "));

        // Full view: A0004 is 테이블오더 (3) in state 4; every row enables the button.
        r.bsSkinComboBox3->setCurrentIndex(1);
        for (int row = 0; row < r.RecordListCount(); ++row) {
            r.DBAdvGrid1->setCurrentIndex(r.DBAdvGrid1->model()->index(row, 0));
            QVERIFY(r.BtnInstall->isEnabled());
            if (r.EditConfirmIdx->text() == QLatin1String("A0004")) {
                QCOMPARE(r.BtnInstall->text(), QStringLiteral("테이블오더\r\r외식 재제거 "));
                // Hardware 3 switches the key to Kds.
                QCOMPARE(p.authReg.REGKEY(), QStringLiteral("CompanyName\\ProgramName\\Kds"));
            }
            if (r.EditConfirmIdx->text() == QLatin1String("A0002")) {
                QCOMPARE(r.BtnInstall->text(), QStringLiteral("터치 POS\r\r외식 제거 "));
                QCOMPARE(p.authReg.REGKEY(), QStringLiteral("CompanyName\\ProgramName\\Default"));
            }
        }

        // State 9: A0005 on 주방모니터 (4).
        r.OptionAuthState->setCurrentIndex(5);
        QCOMPARE(r.EditConfirmIdx->text(), QStringLiteral("A0005"));
        QCOMPARE(r.BtnInstall->text(), QStringLiteral("주방모니터\r\r외식 반품제거 "));
        // Hardware 4 switches the key to Did.
        QCOMPARE(p.authReg.REGKEY(), QStringLiteral("CompanyName\\ProgramName\\Did"));
        QVERIFY(r.BtnInstall->isEnabled());

        // qobject_cast gives null if BtnInstall is not a TCaptionButton, and the QVERIFY stops the
        // test there.
        auto* button = qobject_cast<TCaptionButton*>(r.BtnInstall);
        QVERIFY(button);
        // The shown caption has the carriage returns turned into line feeds.
        QCOMPARE(button->shownCaption(), QStringLiteral("주방모니터\n\n외식 반품제거 "));

        // An empty list: panel emptied but for the computer name, button off,
        // caption kept but not shown (a disabled button names no command), key
        // back to the default.
        r.EditStoreName->setText(QStringLiteral("없는매장"));
        // An unknown store makes the list open but empty.
        r.bsSkinButton1->click();
        QCOMPARE(r.RecordListCount(), 0);
        QVERIFY(!r.BtnInstall->isEnabled());
        QCOMPARE(r.BtnInstall->text(), QStringLiteral("주방모니터\r\r외식 반품제거 "));
        QCOMPARE(button->shownCaption(), QStringLiteral("등록"));
        QVERIFY(r.EditStoreNM->text().isEmpty());
        QVERIFY(r.EditConfirmIdx->text().isEmpty());
        QCOMPARE(r.EditComputer->text(), QStringLiteral("DEMO-PC"));
        QCOMPARE(p.authReg.REGKEY(), QStringLiteral("CompanyName\\ProgramName\\Default"));
    }

    // RefreshOpenRecordList runs the open statement again instead of building one from the
    // filters. The quietly typed 종로 has no effect, and row 3 stays current.
    void refreshAfterACommandKeepsStatementAndRow()
    {
        RecordsTestPanel p(ho->session());
        TRecordsController& r = *p.records;
        QVERIFY(r.RefreshRecordList());
        r.DBAdvGrid1->setCurrentIndex(r.DBAdvGrid1->model()->index(3, 0));
        quietly(p, [&] { r.EditStoreName->setText(QStringLiteral("종로")); });
        QVERIFY(r.RefreshOpenRecordList());
        QCOMPARE(listedSlots(r), defaultSlots);
        QCOMPARE(r.OraQuery2->RecNo(), 3);
        QCOMPARE(r.DBAdvGrid1->currentIndex().row(), 3);
        QCOMPARE(r.EditConfirmIdx->text(), QStringLiteral("A0020"));
        QVERIFY(r.BtnInstall->isEnabled());
    }

    // An added state 5 gets its own combo item, but choosing a row in that state keeps the caption
    // of the row before.
    void unknownStateKeepsTheCaption()
    {
        // A state head office lists but the console has no command for.
        auto admin = ho->newSession(QStringLiteral("admin"));
        QSqlQuery q(admin->database());
        // OPTION_SEQ 4 puts 보류 after the four completed states, at item 5, which moves 반납 to item
        // 6.
        QVERIFY(admin->exec(q, QStringLiteral("INSERT INTO SYSTEM_OPTION_LIST (OPTION_TYPE, OPTION_CD, OPTION_NM, "
                                              "OPTION_NM1, OPTION_SEQ) VALUES ('TYRA_CONFIRM', '5', '보류', '', 4)")));
        QVERIFY(admin->exec(q, QStringLiteral("UPDATE ECM_AUTH_CONFIRM SET STATE=5 WHERE AUTHCONFIRM_IDX='A0006'")));

        RecordsTestPanel p(ho->session());
        TRecordsController& r = *p.records;
        QVERIFY(r.LoadFilterOptions());
        QCOMPARE(r.OptionAuthState->itemText(5), QStringLiteral("보류"));
        quietly(p, [&] { r.EditStoreName->setText(QStringLiteral("역삼")); });
        r.OptionAuthState->setCurrentIndex(2); // 설치완료: nothing for 역삼점 in the basic view
        r.bsSkinComboBox3->setCurrentIndex(1); // A0007, state 2
        // A0007 in state 2 sets the remove caption that the state 5 row keeps.
        QCOMPARE(r.BtnInstall->text(), QStringLiteral("터치 POS\r\r외식 제거 "));
        r.OptionAuthState->setCurrentIndex(5); // A0006, state 5
        QCOMPARE(r.EditConfirmIdx->text(), QStringLiteral("A0006"));
        QCOMPARE(r.BtnInstall->text(), QStringLiteral("터치 POS\r\r외식 제거 "));
        QVERIFY(r.BtnInstall->isEnabled());

        // Restores A0006 and removes the added state so later tests see the original data.
        QVERIFY(admin->exec(q, QStringLiteral("UPDATE ECM_AUTH_CONFIRM SET STATE=1 WHERE AUTHCONFIRM_IDX='A0006'")));
        QVERIFY(admin->exec(q, QStringLiteral("DELETE FROM SYSTEM_OPTION_LIST WHERE OPTION_TYPE='TYRA_CONFIRM' "
                                              "AND OPTION_CD='5'")));
    }

    // A refused list statement shows one message with the fail-text, closes the list and turns the
    // button off. The session stays connected.
    void databaseErrorIsShownAndTheListStaysClosed()
    {
        RecordsTestPanel p(ho->session());
        TRecordsController& r = *p.records;
        QVERIFY(r.RefreshRecordList());
        QString error;
        QVERIFY2(sendHeadOfficeControl(ho->session()->database(),
                                       {QStringLiteral("fail-on=FROM\\( SELECT STORE_IDX"),
                                        QStringLiteral("fail-text=record list refused")},
                                       &error),
                 qPrintable(error));
        const bool ok = r.RefreshRecordList();
        // Cleared before the checks, so the rule cannot stay active after a failed check.
        sendHeadOfficeControl(ho->session()->database(), {QStringLiteral("clear")}, &error);
        QVERIFY(!ok);
        QVERIFY(!r.IsRecordListOpen());
        QCOMPARE(r.RecordListCount(), -1);
        QVERIFY(!r.BtnInstall->isEnabled());
        QCOMPARE(TMessageBox::shownTexts().size(), 1);
        QVERIFY2(TMessageBox::shownTexts().first().contains(QStringLiteral("record list refused")),
                 qPrintable(TMessageBox::shownTexts().first()));
        QVERIFY(ho->session()->Connected());

        // The option lists: the message, and the filters work again afterwards.
        TMessageBox::clearShown();
        QVERIFY(sendHeadOfficeControl(ho->session()->database(),
                                      {QStringLiteral("fail-on=OPTION_TYPE='POS_HARDWARE'"),
                                       QStringLiteral("fail-text=options refused")},
                                      &error));
        // The states load before the hardware statement fails. The states keep their 6 items, the
        // hardware combo stays empty, and filterEvents is on again.
        const bool loaded = r.LoadFilterOptions();
        sendHeadOfficeControl(ho->session()->database(), {QStringLiteral("clear")}, &error);
        QVERIFY(!loaded);
        QVERIFY(p.filterEvents);
        QCOMPARE(r.OptionAuthState->count(), 6);
        QCOMPARE(r.OptionHardware->count(), 0);
        QCOMPARE(TMessageBox::shownTexts().size(), 1);
        QVERIFY(TMessageBox::shownTexts().first().contains(QStringLiteral("options refused")));
        // With filter events back on, the state change runs the list despite the failed hardware
        // load.
        r.OptionAuthState->setCurrentIndex(5);
        QCOMPARE(listedSlots(r), (QStringList{"A0005", "A0018"}));
    }

    void lostConnectionClearsThePanel()
    {
        // Wired as the main window wires its session: a fatal error closes it,
        // and the disconnect empties the panel, computer name included.
        auto lost = ho->newSession(QStringLiteral("lost"));
        RecordsTestPanel p(lost.get());
        TRecordsController& r = *p.records;
        // A fatal error closes the session, and the disconnect then empties the panel, computer
        // name included.
        QObject::connect(lost.get(), &TOraSession::Error, lost.get(), [&](const QSqlError& e) {
            if (lost->isFatal(e)) {
                lost->Disconnect();
            }
        });
        QObject::connect(lost.get(), &TOraSession::AfterDisconnect, lost.get(),
                         [&] { r.ClearRecordDetails(true); });
        QVERIFY(r.RefreshRecordList());
        QCOMPARE(r.EditComputer->text(), QStringLiteral("DEMO-PC"));

        QString error;
        QVERIFY2(sendHeadOfficeControl(ho->session()->database(), {QStringLiteral("drop-on=FROM\\( SELECT STORE_IDX")},
                                       &error),
                 qPrintable(error));
        // The dropped connection makes the refresh return false and leaves the session
        // disconnected.
        const bool ok = r.RefreshRecordList();
        sendHeadOfficeControl(ho->session()->database(), {QStringLiteral("clear")}, &error);
        QVERIFY(!ok);
        QVERIFY(!lost->Connected());
        QVERIFY(!r.IsRecordListOpen());
        QVERIFY(r.EditComputer->text().isEmpty());
        QVERIFY(r.EditStoreNM->text().isEmpty());
        // The driver's text is not shown here: the main window words the loss.
        QVERIFY2(TMessageBox::shownTexts().isEmpty(), qPrintable(TMessageBox::shownTexts().join('|')));

        // Afterwards the list stays closed without a word.
        TMessageBox::clearShown();
        // Without a connection the refresh still returns true, but the list stays closed and no
        // message is shown.
        QVERIFY(r.RefreshRecordList());
        QVERIFY(!r.IsRecordListOpen());
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }
};

// QTEST_MAIN creates the QApplication that the panel's widgets need.
QTEST_MAIN(TestRecordList)
#include "tst_recordlist.moc"
