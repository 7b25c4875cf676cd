// The console's head-office statements, built the way the console builds them,
// against the demo world: the rows each must return.

#include "ConsoleStatements.h"
#include "EngineTestSupport.h"

#include "headoffice/engine/EngineCore.h"
#include "headoffice/schema/DemoWorld.h"

#include <QTemporaryDir>
#include <QTest>

using namespace headoffice;
using namespace consolesql;

// Runs each console statement builder against a demo world built once in initTestCase, through one
// shared session. Qt runs the slots in declaration order, and every commit on m_s stays visible to
// the slots that follow: journal expects key 00002 only because no earlier slot took a key, and
// the S0002 release in erpRegistrationAndRelease stays in the world.
class TestConsoleStatements : public QObject
{
    Q_OBJECT

private:
    // Holds the demo world's files. Members are destroyed in reverse order, so m_s goes first,
    // then m_config, then this directory, and the session never outlives its files.
    QTemporaryDir m_dir;
    StoreConfig m_config;
    // Created in initTestCase, which Qt runs before any test slot, so run() always has a session
    // to dereference.
    std::unique_ptr<Session> m_s;

    // Runs on the shared session, so between m_s->begin() and commit() or rollback() its
    // statements join that transaction. Statements expected to fail go through oraCode instead,
    // which yields the error code.
    ExecResult run(const QString& sql) { return m_s->execute(sql); }

private slots:
    // Runs once rather than per test, so the world is built a single time. Slots that must not
    // leave changes behind either roll back or use a Session of their own.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_config = createDemoWorld(m_dir.path(), QStringLiteral("DEMO-POS"));
        m_s = std::make_unique<Session>(m_config);
    }

    // Each row gives the five checked columns (EMPLOYEE_IDX, EMPLOYEE_USE, VENDOR_USE, VENDOR_IDX,
    // LOGIN_ALLOW) joined by '|'. An empty list means loginQuery returned no row.
    void login_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("expected");  // EMPLOYEE_IDX|EMPLOYEE_USE|VENDOR_USE|VENDOR_IDX|LOGIN_ALLOW

        // A lower-case id and an upper-case password still match, so neither is compared by case.
        QTest::newRow("lower-case id and password") << "gangnam01" << "DEMO1234" << "23.6.1.24"
                                                    << QStringList{"E0002|Y|Y|V0110|Y"};
        QTest::newRow("wrong password") << "GANGNAM01" << "demo12345" << "23.6.1.24" << QStringList{};
        // A leading blank gives no row, so the id is not trimmed before it is compared.
        QTest::newRow("leading blank in id") << " GANGNAM01" << "demo1234" << "23.6.1.24" << QStringList{};
        // The quote reaches the statement without breaking it and matches the stored "o'neil".
        QTest::newRow("quote in id") << "o'neil" << "demo1234" << "23.6.1.24" << QStringList{"E0008|Y|Y|V0111|Y"};
        // A refused version and an unknown one both still return the employee's row, with
        // LOGIN_ALLOW N. The login decision rests on that column, not on whether a row came back.
        QTest::newRow("version refused") << "SEOUL01" << "demo1234" << "23.6.1.23" << QStringList{"E0001|Y|Y|V0100|N"};
        QTest::newRow("version unknown") << "SEOUL01" << "demo1234" << "1.0.0.0" << QStringList{"E0001|Y|Y|V0100|N"};
        // Inactive employees and vendors are returned with their flags set to N rather than
        // filtered out.
        QTest::newRow("employee inactive") << "RETIRED01" << "demo1234" << "23.6.1.24" << QStringList{"E0004|N|Y|V0100|Y"};
        QTest::newRow("vendor and employee inactive") << "CLOSED02" << "demo1234" << "23.6.1.24"
                                                      << QStringList{"E0006|N|N|V0130|Y"};
    }

    void login()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, version);
        QFETCH(QStringList, expected);
        const ExecResult r = run(loginQuery(id, password, version));
        QCOMPARE(r.columns, (QStringList{"EMPLOYEE_IDX", "EMPLOYEE_CD", "EMPLOYEE_NM", "EMPLOYEE_USE", "VENDOR_NM",
                                         "VENDOR_USE", "VENDOR_IDX", "LOGIN_ALLOW"}));
        QStringList got;
        // Indexes 0, 3, 5, 6 and 7 are EMPLOYEE_IDX, EMPLOYEE_USE, VENDOR_USE, VENDOR_IDX and
        // LOGIN_ALLOW in the column list checked above. If that order changes, these indexes must
        // change with it.
        for (const QVariantList& row : r.rows)
            got << QStringList{row[0].toString(), row[3].toString(), row[5].toString(), row[6].toString(), row[7].toString()}
                       .join(QLatin1Char('|'));
        QCOMPARE(got, expected);
    }

    // A second EDM_LOGIN_MANAGER row with the same APP_VERSION doubles the login rows, so each
    // matching version row yields a row of its own. The insert runs in a separate Session and is
    // rolled back, so m_s and later slots see one row again, as the last check confirms.
    void twoVersionRowsGiveTwoLoginRows()
    {
        Session s(m_config);
        s.begin();
        s.execute(QStringLiteral("INSERT INTO EDM_LOGIN_MANAGER (LOGIN_TYPE, APP_VERSION, LOGIN_ALLOW) VALUES (9, '23.6.1.24', 'Y')"));
        QCOMPARE(s.execute(loginQuery(QStringLiteral("GANGNAM01"), QStringLiteral("demo1234"), QStringLiteral("23.6.1.24"))).rows.size(), 2);
        s.rollback();
        QCOMPARE(run(loginQuery(QStringLiteral("GANGNAM01"), QStringLiteral("demo1234"), QStringLiteral("23.6.1.24"))).rows.size(), 1);
    }

    void journal()
    {
        const ExecResult key = run(journalKeyQuery());
        QCOMPARE(key.columns, QStringList{"LOGONIDX"});
        const QString idx = key.rows.first().first().toString();
        QCOMPARE(idx, QStringLiteral("00002"));  // the demo journal holds 00001
        // The key moves on again even though 00002 was never inserted. Asking for a key consumes
        // it, whatever the caller then does.
        QCOMPARE(run(journalKeyQuery()).rows.first().first().toString(), QStringLiteral("00003"));

        m_s->begin();
        QCOMPARE(run(journalInsert(idx, QStringLiteral("E0002"), QStringLiteral("23.6.1.24"), QStringLiteral("DEMO-POS"),
                                   QStringLiteral("127.0.0.1"))).rowsAffected, 1);
        m_s->commit();
        const ExecResult row = run(QStringLiteral("SELECT LOGIN_TYPE, APP_VERSION, COMPUTER_NAME, IP_ADDRESS, LOGIN_DATE, "
                                                  "LOGOUT_DATE FROM EDM_LOGIN WHERE LOGIN_IDX='00002'"));
        QCOMPARE(row.rows.size(), 1);
        // journalInsert takes no login type, yet the row holds 2, so the statement writes that
        // value itself.
        QCOMPARE(row.rows[0][0].toInt(), 2);
        QCOMPARE(row.rows[0][2].toString(), QStringLiteral("DEMO-POS"));
        // LOGIN_DATE lies within five seconds of localWallClock(), so the insert stamps it with
        // the local wall clock at that moment.
        QVERIFY(qAbs(row.rows[0][4].toDateTime().secsTo(localWallClock())) < 5);
        QVERIFY(row.rows[0][5].isNull());
        // Runs outside any transaction and updates the one row with that index, filling its
        // LOGOUT_DATE as the next check shows.
        QCOMPARE(run(logoutUpdate(idx)).rowsAffected, 1);
        QVERIFY(!run(QStringLiteral("SELECT LOGOUT_DATE FROM EDM_LOGIN WHERE LOGIN_IDX='00002'")).rows[0][0].isNull());
        // An empty index updates no row instead of raising an error.
        QCOMPARE(run(logoutUpdate(QString())).rowsAffected, 0);
    }

    void records_data()
    {
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("state");      // code of the chosen state item, empty = "선택하세요"
        QTest::addColumn<QString>("storeName");
        QTest::addColumn<QString>("brandIdx");
        QTest::addColumn<QString>("brandText");
        QTest::addColumn<QString>("hardware");
        QTest::addColumn<int>("view");
        QTest::addColumn<QStringList>("expectedSlots");  // AUTHCONFIRM_IDX in the order returned

        // The default list for vendor V0100 with no filters. Later rows check narrower or wider
        // variants of it.
        const QStringList seoul{"A0011", "A0012", "A0001", "A0020", "A0003", "A0002", "A0017", "A0006", "A0013"};
        // Sorted by store name, then POS number as text: "01" < "10" < "2".
        QTest::newRow("whole tree, states 1 to 4, own or free slots") << "V0100" << "" << "" << "" << "" << "" << 0 << seoul;
        // View 1 adds A0004 and A0007, which view 0 leaves out.
        QTest::newRow("every computer") << "V0100" << "" << "" << "" << "" << "" << 1
                                        << QStringList{"A0011", "A0012", "A0001", "A0004", "A0020", "A0003", "A0002", "A0017",
                                                       "A0006", "A0007", "A0013"};
        // State-9 slots appear only when state 9 is chosen. Neither default list above contains
        // A0005 or A0018.
        QTest::newRow("state 9 only when asked") << "V0100" << "9" << "" << "" << "" << "" << 0
                                                 << QStringList{"A0005", "A0018"};
        QTest::newRow("one state") << "V0100" << "3" << "" << "" << "" << "" << 0 << QStringList{"A0012", "A0003"};
        // 강남점 is sold and managed by two vendors of this tree: each slot once.
        QTest::newRow("lower branch, store in tree twice") << "V0110" << "" << "" << "" << "" << "" << 0
                                                          << QStringList{"A0001", "A0020", "A0003", "A0002", "A0017", "A0006"};
        // V0200 lists A0010, a slot that no V0100 row contains.
        QTest::newRow("sister branch sees its managed store") << "V0200" << "" << "" << "" << "" << "" << 0
                                                              << QStringList{"A0011", "A0012", "A0010"};
        QTest::newRow("leaf vendor") << "V0112" << "" << "" << "" << "" << "" << 0 << QStringList{"A0017"};
        // The blanks around "pizza" are dropped and the match ignores Latin case. Login ids at
        // 594, by contrast, are not trimmed.
        QTest::newRow("store name, Latin any case") << "V0100" << "" << "  pizza " << "" << "" << "" << 0
                                                    << QStringList{"A0011", "A0012"};
        QTest::newRow("store name, Korean inside") << "V0100" << "" << "도시락 강" << "" << "" << "" << 0
                                                   << QStringList{"A0001", "A0020", "A0003", "A0002"};
        // % inside the store name acts as a wildcard, so "한솥%역삼" matches a name with text between
        // the two parts.
        QTest::newRow("store name wildcard") << "V0100" << "" << "한솥%역삼" << "" << "" << "" << 0 << QStringList{"A0006"};
        // The quote is passed into the statement without an error and simply matches nothing.
        QTest::newRow("store name with a quote") << "V0100" << "" << "O'Brien" << "" << "" << "" << 0 << QStringList{};
        // Once a brand index is set the brand text is not applied, since "ignored" would otherwise
        // match no brand.
        QTest::newRow("brand index") << "V0100" << "" << "" << "B003" << "ignored" << "" << 0 << QStringList{"A0011", "A0012"};
        // Brand text matches case-insensitively here, unlike brandQuery at 796.
        QTest::newRow("brand text") << "V0100" << "" << "" << "" << "house" << "" << 0 << QStringList{"A0011", "A0012"};
        QTest::newRow("hardware") << "V0100" << "" << "" << "" << "" << "2" << 0 << QStringList{"A0011", "A0003"};
        QTest::newRow("hardware and state 9") << "V0100" << "9" << "" << "" << "" << "2" << 0 << QStringList{"A0018"};
        // An unknown vendor returns an empty list, not an error, even with view 1.
        QTest::newRow("unknown vendor") << "V9999" << "" << "" << "" << "" << "" << 1 << QStringList{};
    }

    // Slots never listed: deleted store (A0014), retail (A0015), division without
    // option (A0016), unknown manager (A0019), unknown employee (A0009),
    // hardware without option (A0008), sister branch only (A0010 for Seoul).
    void records()
    {
        QFETCH(QString, vendor);
        QFETCH(QString, state);
        QFETCH(QString, storeName);
        QFETCH(QString, brandIdx);
        QFETCH(QString, brandText);
        QFETCH(QString, hardware);
        QFETCH(int, view);
        QFETCH(QStringList, expectedSlots);
        RecordFilter f;
        f.vendorIdx = vendor;
        // Index 0 means no item is chosen. This test passes 1 for any chosen item and puts the
        // item's code in stateCode. Hardware at 712 follows the same rule.
        f.stateIndex = state.isEmpty() ? 0 : 1;
        f.stateCode = state;
        f.storeName = storeName;
        f.brandIdx = brandIdx;
        f.brandText = brandText;
        f.hardwareIndex = hardware.isEmpty() ? 0 : 1;
        f.hardwareCode = hardware;
        f.viewIndex = view;
        // columnTexts keeps row order, so the comparison also checks the sort noted at 664.
        QCOMPARE(columnTexts(run(recordQuery(f)), QStringLiteral("AUTHCONFIRM_IDX")), expectedSlots);
    }

    // The first 16 columns come in a fixed order. CREATE_DATE appears twice, and the last
    // occurrence is the store's, followed by MNG_VENDOR_IDX and a fixed tail.
    void recordColumns()
    {
        RecordFilter f;
        f.vendorIdx = QStringLiteral("V0110");
        f.storeName = QStringLiteral("강남점");
        const ExecResult r = run(recordQuery(f));
        QCOMPARE(r.rows.size(), 4);
        const QStringList head = r.columns.mid(0, 16);
        QCOMPARE(head, (QStringList{"HARDWARE_TYPE", "SERVER_DBLINK", "AUTHCONFIRM_IDX", "CREATE_DATE", "STATE", "CREATE_SEQ",
                                    "EMPLOYEE_IDX", "AUTH_STORE_IDX", "OWNER_COMPUTER", "POS_NO", "POS_VERSION",
                                    "POS_VERSION_MAJOR", "POS_VERSION_MINOR", "UPDATE_DATE", "EMPLOYEE_NM",
                                    "INSTALL_STATE_TEXT"}));
        QCOMPARE(r.columns.count(QStringLiteral("CREATE_DATE")), 2);
        const int storeCreate = int(r.columns.lastIndexOf(QStringLiteral("CREATE_DATE")));
        QCOMPARE(r.columns.at(storeCreate + 1), QStringLiteral("MNG_VENDOR_IDX"));
        QCOMPARE(r.columns.mid(storeCreate + 2), (QStringList{"DELETE_YN", "BRAND_NM", "FRANCHISE_IDX", "FRANCHISE_NM",
                                                              "MNG_EMPLOYEE_NM", "BVENDOR_NM", "MVENDOR_NM", "SERVER_IDX",
                                                              "SERVER_IP", "SERVER_ID", "SERVER_PWD"}));
        const QVariantList& first = r.rows.first();
        // indexOf finds a name's first occurrence, which for CREATE_DATE is the slot's date. The
        // store's date is therefore read by position through storeCreate at 746.
        auto at = [&](const char* c) { return first.at(r.columns.indexOf(QLatin1String(c))); };
        QCOMPARE(at("SERVER_DATE").toString(), QStringLiteral("2023-05-02"));
        QCOMPARE(at("INSTALL_STATE_TEXT").toString(), QStringLiteral("설치대기"));
        QCOMPARE(at("HARDWARE_TYPE").toString(), QStringLiteral("일반 POS"));
        QCOMPARE(at("SERVER_DBLINK").toString(), QStringLiteral("ERP_SEOUL"));
        QCOMPARE(at("STATE").toInt(), 1);
        QVERIFY(at("OWNER_COMPUTER").isNull());
        QCOMPARE(at("BVENDOR_NM").toString(), QStringLiteral("강남지점"));
        QCOMPARE(at("MVENDOR_NM").toString(), QStringLiteral("역삼대리점"));
        // The store's date comes back as a UTC QDateTime; a local-time value would not compare
        // equal.
        QCOMPARE(first.at(storeCreate).toDateTime(), QDateTime(QDate(2019, 3, 1), QTime(9, 30), Qt::UTC));
    }

    void optionLists()
    {
        // The state options include 9 (반납), the state that records leaves out unless it is chosen.
        QCOMPARE(rowTexts(run(stateOptionsQuery())),
                 (QStringList{"1|설치대기", "2|설치완료", "3|제거완료", "4|재설치완료", "9|반납"}));
        QCOMPARE(columnTexts(run(hardwareOptionsQuery()), QStringLiteral("OPTION_CD")), (QStringList{"0", "1", "2", "3", "4"}));
    }

    void suggestions_data()
    {
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("storeName");
        QTest::addColumn<QString>("brandText");
        QTest::addColumn<QStringList>("names");
        // Suggestions ignore slots, states and employees: 선릉점 (unknown manager) is offered.
        QTest::newRow("whole tree") << "V0100" << "" << ""
                                    << QStringList{"Pizza House 종로점", "한솥도시락 강남점", "한솥도시락 논현점",
                                                   "한솥도시락 선릉점", "한솥도시락 역삼점", "한솥비빔 신촌점"};
        QTest::newRow("one match") << "V0100" << "역삼" << "" << QStringList{"한솥도시락 역삼점"};
        QTest::newRow("brand text") << "V0200" << "" << "바다" << QStringList{"바다횟집 해운대점"};
        // 해운대 exists only under V0200's branch, so V0110 is offered nothing even though the name
        // matches.
        QTest::newRow("sister branch hidden") << "V0110" << "해운대" << "" << QStringList{};
    }

    // Only the vendor, store name and brand text are set. Suggestions take no state, hardware or
    // view, as the data's comment notes.
    void suggestions()
    {
        QFETCH(QString, vendor);
        QFETCH(QString, storeName);
        QFETCH(QString, brandText);
        QFETCH(QStringList, names);
        RecordFilter f;
        f.vendorIdx = vendor;
        f.storeName = storeName;
        f.brandText = brandText;
        QCOMPARE(rowTexts(run(suggestionQuery(f))), names);
    }

    void brandDialog()
    {
        QCOMPARE(rowTexts(run(divisionQuery())), QStringList{"01|외식"});
        QCOMPARE(columnTexts(run(franchiseQuery(QStringLiteral("01"), QString())), QStringLiteral("FRANCHISE_NM")),
                 (QStringList{"바다식품", "옛날국수", "한솥푸드"}));
        QCOMPARE(columnTexts(run(franchiseQuery(QStringLiteral("01"), QStringLiteral("한솥"))), QStringLiteral("FRANCHISE_USE")),
                 QStringList{"Y"});
        QCOMPARE(run(franchiseQuery(QStringLiteral("01"), QStringLiteral("xxxxxxx"))).rows.size(), 0);
        // Division 02 has one franchise, while the division list at 786 shows only 01.
        QCOMPARE(run(franchiseQuery(QStringLiteral("02"), QString())).rows.size(), 1);
        QCOMPARE(columnTexts(run(brandQuery(QStringLiteral("F001"), QString())), QStringLiteral("BRAND_NM")),
                 (QStringList{"Pizza House", "한솥도시락", "한솥비빔"}));
        QCOMPARE(rowTexts(run(brandQuery(QString(), QStringLiteral("PIZZA")))), QStringList{"한솥푸드|B003|HS03|Pizza House|Y"});
        QCOMPARE(run(brandQuery(QString(), QStringLiteral("pizza"))).rows.size(), 0);  // callers upper-case the text
        // With neither a franchise nor a text, brandQuery returns all seven brands.
        QCOMPARE(run(brandQuery(QString(), QString())).rows.size(), 7);
    }

    void storeInformation()
    {
        // S0005 is a closed store whose franchise is open and whose brand is closed. The
        // *_USE_TEXT columns turn each flag into 폐점 or 개점.
        const ExecResult closed = run(storeInfoQuery(QStringLiteral("S0005")));
        QCOMPARE(closed.rows.size(), 1);
        auto at = [&](const ExecResult& r, const char* c) { return r.rows.first().at(r.columns.indexOf(QLatin1String(c))).toString(); };
        QCOMPARE(at(closed, "STORE_USE_TEXT"), QStringLiteral("폐점"));
        QCOMPARE(at(closed, "FRANCHISE_USE_TEXT"), QStringLiteral("개점"));
        QCOMPARE(at(closed, "BRAND_USE_TEXT"), QStringLiteral("폐점"));
        QCOMPARE(at(closed, "FRANCHISE_ADDR"), QStringLiteral("서울특별시 서초구 강남대로 101"));
        const ExecResult managed = run(storeInfoQuery(QStringLiteral("S0004")));
        QCOMPARE(at(managed, "MVENDOR_NM"), QStringLiteral("부산총판"));
        QCOMPARE(at(managed, "BVENDOR_USE_TEXT"), QStringLiteral("개점"));
        // A quote inside the store index returns no row rather than an error.
        QCOMPARE(run(storeInfoQuery(QStringLiteral("S'0004"))).rows.size(), 0);
    }

    void releaseNote()
    {
        const ExecResult r = run(releaseNoteQuery());
        QCOMPARE(r.columns, (QStringList{"UPGRADE_NOTE", "UPGRADE_VERSION", "UPGRADE_TITLE"}));
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(r.rows[0][1].toString(), QStringLiteral("23.6.1.24"));
        // The note keeps its stored "\r" between lines; nothing in the query turns it into a
        // newline.
        QCOMPARE(r.rows[0][0].toString(), QStringLiteral("브랜드 검색이 빨라졌습니다.\r재설치 후 목록이 바로 갱신됩니다."));
    }

    // Registration of a store present but inactive in its ERP database, with a
    // POS it lacks; then release; all inside a command's transaction.
    void erpRegistrationAndRelease()
    {
        const QString link = QStringLiteral("ERP_SEOUL");
        const QString store = QStringLiteral("S0002");
        const QString pos = QStringLiteral("01");
        m_s->begin();
        // The store exists in the ERP database (count 1) but lacks POS 01 (count 0). That is the
        // case where a registration updates the store and inserts the POS.
        QCOMPARE(run(erpStoreCount(link, store)).rows.first().first().toInt(), 1);
        QCOMPARE(run(erpPosCount(link, store, pos)).rows.first().first().toInt(), 0);
        QCOMPARE(run(erpStoreUpdate(link, store, QStringLiteral("Y"))).rowsAffected, 1);
        // The values are positional. The row read back at 843 shows TM_NO as null and the computer
        // name in POS_NM.
        QCOMPARE(run(erpPosInsert(link, {store, pos, QStringLiteral("한솥도시락 역삼점"), QStringLiteral("N"), QStringLiteral("N"),
                                         QStringLiteral("NONE"), QString(), QStringLiteral("DEMO-POS"), store,
                                         QStringLiteral("127.0.0.1"), QStringLiteral("Y"), QStringLiteral("Y")}))
                     .rowsAffected,
                 1);
        m_s->commit();
        // After the update the store shows SEND_YN Y as well as USE_YN Y, so erpStoreUpdate sets
        // both.
        QCOMPARE(rowTexts(run(QStringLiteral("SELECT USE_YN, SEND_YN FROM CM_STORE@ERP_SEOUL WHERE STORE_IDX='S0002'"))),
                 QStringList{"Y|Y"});
        QCOMPARE(rowTexts(run(QStringLiteral("SELECT TM_NO, POS_NM, USE_YN FROM SS_MASTER@ERP_SEOUL WHERE STORE_IDX='S0002'"))),
                 QStringList{"<null>|DEMO-POS|Y"});

        m_s->begin();
        QCOMPARE(run(erpStoreUpdate(link, store, QStringLiteral("N"))).rowsAffected, 1);
        QCOMPARE(run(erpPosUpdate(link, store, pos, QStringLiteral("N"))).rowsAffected, 1);
        // A store with no POS row affects zero rows without an error, so callers must check
        // rowsAffected.
        QCOMPARE(run(erpPosUpdate(link, QStringLiteral("S9999"), pos, QStringLiteral("N"))).rowsAffected, 0);
        m_s->commit();
        // Release sets USE_YN to N and leaves SEND_YN at Y. This commit stays in the shared world.
        QCOMPARE(rowTexts(run(QStringLiteral("SELECT USE_YN, SEND_YN FROM SS_MASTER@ERP_SEOUL WHERE STORE_IDX='S0002'"))),
                 QStringList{"N|Y"});
    }

    void demoComputerIsNamedAsTheConsoleNamesIt()
    {
        // The host name is cut before its first dot and then to 15 characters:
        // "installer-notebook-07" becomes "installer-noteb". A blank name falls back to DEMO-POS.
        QCOMPARE(demoComputerName(QStringLiteral("installer-notebook-07.branch.example")), QStringLiteral("installer-noteb"));
        QCOMPARE(demoComputerName(QStringLiteral(" ")), QStringLiteral("DEMO-POS"));
        QTemporaryDir dir;
        // A separate directory and session leave the shared world untouched. s is declared after
        // dir, so it is destroyed first.
        Session s(createDemoWorld(dir.path(), QStringLiteral("Kiosk-3.local")));
        QCOMPARE(rowTexts(s.execute(QStringLiteral("SELECT COUNT(*) FROM ECM_AUTH_CONFIRM WHERE OWNER_COMPUTER='Kiosk-3'"))),
                 QStringList{"5"});
    }

    void erpInsertOfNewStoreAndItsFailures()
    {
        // Sixteen positional values for erpStoreInsert. The quote in "O'Brien" must come back
        // intact, and the empty QString()s come back as null at 874.
        QStringList values{QStringLiteral("S0009"), QStringLiteral("S0009"), QStringLiteral("한솥도시락 논현점"),
                           QStringLiteral("O'Brien"), QStringLiteral("2118590123"), QStringLiteral("02-511-1009"),
                           QStringLiteral("010-9012-1009"), QStringLiteral("06120"), QStringLiteral("서울특별시 강남구 논현로 9"),
                           QStringLiteral("nonhyeon@hansot.example"), QString(), QStringLiteral("store-pass"), QString(),
                           QStringLiteral("Y"), QStringLiteral("Y"), QStringLiteral("VAN009")};
        m_s->begin();
        QCOMPARE(run(erpStoreInsert(QStringLiteral("ERP_SEOUL"), values)).rowsAffected, 1);
        QCOMPARE(rowTexts(run(QStringLiteral("SELECT CEO_NM, BIGO, HOME_PAGE FROM CM_STORE@ERP_SEOUL WHERE STORE_IDX='S0009'"))),
                 QStringList{"O'Brien|<null>|<null>"});
        // The same insert again breaks the key; a too long POS name its column.
        QCOMPARE(oraCode(*m_s, erpStoreInsert(QStringLiteral("ERP_SEOUL"), values)), kUniqueViolationCode);
        // A 31-character POS name is too long for its column and fails with 12899.
        QCOMPARE(oraCode(*m_s, erpPosInsert(QStringLiteral("ERP_SEOUL"),
                                            {QStringLiteral("S0009"), QStringLiteral("01"), QString(), QStringLiteral("N"),
                                             QStringLiteral("N"), QStringLiteral("NONE"), QString(), QString(31, QLatin1Char('P')),
                                             QStringLiteral("S0009"), QString(), QStringLiteral("Y"), QStringLiteral("Y")})),
                 12899);
        // An empty link and an unknown link both fail with 2019.
        QCOMPARE(oraCode(*m_s, erpStoreCount(QString(), QStringLiteral("S0009"))), 2019);
        QCOMPARE(oraCode(*m_s, erpStoreCount(QStringLiteral("ERP_OLD"), QStringLiteral("S0009"))), 2019);
        m_s->rollback();
        // After the rollback S0009 is gone, so the successful insert at 873 was undone along with
        // the failed statements.
        QCOMPARE(run(erpStoreCount(QStringLiteral("ERP_SEOUL"), QStringLiteral("S0009"))).rows.first().first().toInt(), 0);
    }
};

// Provides main() without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestConsoleStatements)
#include "tst_consolestatements.moc"
