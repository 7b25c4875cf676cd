// One press of the command button, end to end: head office (the stand-in),
// the ERP database behind the link, the local POS database on the machine's
// Firebird server and the registry store, for every command and every way a
// command can fail.
#include "CommandWorld.h"

#include "app/U_Main.h"
#include "commands/KXRegEdit.h"
#include "headoffice/driver/RegisterDriver.h"
#include "platform/HexSplit.h"
#include "platform/Registry.h"
#include "records/OraQuery.h"
#include "records/RecordsController.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"
#include "support/U_IniInfo.h"

#include <QFile>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>

namespace reg = platform::registry;

namespace {
// The three keys every end-to-end row seeds before the press; a command may touch only the one
// named in its regKey column, and the other two must still hold their OLD value afterwards.
const QString kDefault = QStringLiteral("CompanyName\\ProgramName\\Default");
const QString kKds = QStringLiteral("CompanyName\\ProgramName\\Kds");
const QString kDid = QStringLiteral("CompanyName\\ProgramName\\Did");
// The text that follows the button caption in the first box of every press that reaches its
// question, so tests expect cap + kQuestion as the first shown text.
const QString kQuestion = QStringLiteral("작업을 진행하시겠습니까?");

// The registry helpers take std::string paths, so every QString key goes through here before a
// read, write or existence check.
std::string key(const QString& k)
{
    return k.toStdString();
}

// Seeds a key with a value and nested and side-by-side subkeys, so an erase
// must take them all.
void seedKey(const QString& k)
{
    // OLD is two bytes with an embedded NUL, built with the length constructor so the NUL
    // survives; the checks later compare against the same two bytes to prove a value was left
    // untouched.
    reg::writeString(key(k), "OLD", std::string("x\0", 2));
    reg::writeString(key(k + QStringLiteral("\\Sub\\Deeper")), "V", "1");
    reg::writeString(key(k + QStringLiteral("\\Side")), "V", "2");
}

// Reads one string value, or "<missing>" when the read does not return Ok, so a failed comparison
// prints something distinct from a stored empty value.
std::string value(const QString& k, const char* name)
{
    std::string data;
    return reg::readString(key(k), name, data) == reg::Status::Ok ? data : std::string("<missing>");
}

// The expected form of the values stored as hex (BN, SVR, SVRUR, SVRPD): the text's ANSI bytes run
// through hexSplit, then one trailing NUL, like the terminator BC and FC carry.
std::string hexValue(const QString& text)
{
    const QByteArray bytes = TKXRegEdit::ansiBytes(text);
    return platform::hexSplit(std::string_view(bytes.constData(), bytes.size())) + std::string(1, '\0');
}

} // namespace

// Each test slot gets a fresh CommandWorld from init and drops it in cleanup, so no database,
// registry or message-box state carries from one test or data row to the next.
class TestCommandFlow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TMessageBox::clearShown();
        // With auto-answer on, press() answers the question itself; divisionDecides turns it off
        // to cancel instead.
        TMessageBox::setAutoAnswer(true);
        m_world = std::make_unique<CommandWorld>();
    }
    void cleanup() { m_world.reset(); }

    void everyCommandEndToEnd_data();
    void everyCommandEndToEnd();
    void valuesAreStoredAsTheRulesSay();
    void statesOutsideTheTableDoNothing_data();
    void statesOutsideTheTableDoNothing();
    void bothDatabasesDownShowOnlyTheLocalMessage();
    void divisionDecides_data();
    void divisionDecides();
    void headOfficeRefusalProvisionsNothing();
    void erpRegistrationFailureRollsBackHeadOffice_data();
    void erpRegistrationFailureRollsBackHeadOffice();
    void traceMasksThePassword_data();
    void traceMasksThePassword();
    void localFailureRollsBackErpAndHeadOffice();

private:
    // Starts the world, then runs each head office statement after start and before login,
    // stopping at the first that fails; only a failed start logs its reason.
    bool up(const QStringList& hoPrep = {})
    {
        if (!m_world->start()) {
            qWarning("%s", qPrintable(m_world->reason()));
            return false;
        }
        for (const QString& sql : hoPrep) {
            if (!m_world->hoExec(sql)) {
                return false;
            }
        }
        return m_world->login();
    }
    TfmTallyraAuthService& w() { return m_world->window(); }
    // Every box text begins with this caption, so tests build expected messages from it instead of
    // writing one per state.
    QString caption() { return w().Records->BtnInstall->text(); }
    // Column 0 is STATE and column 1 is OWNER_COMPUTER; callers read them by index.
    QSqlRecord slotRow(const QString& idx)
    {
        return m_world->hoRow(QStringLiteral("SELECT STATE, OWNER_COMPUTER FROM ECM_AUTH_CONFIRM WHERE AUTHCONFIRM_IDX='%1'")
                                  .arg(idx));
    }
    // A successful command adds exactly one history row; failures, commands that do nothing and
    // return-removal add none.
    int history(const QString& idx)
    {
        return m_world->hoCount(
            QStringLiteral("SELECT COUNT(*) FROM ECM_AUTH_HISTORY WHERE AUTHCONFIRM_IDX='%1'").arg(idx));
    }
    QSqlRecord erpStore(const QString& store)
    {
        // ERP rows are read through head office's session and the ERP_SEOUL link, not through a
        // separate connection.
        return m_world->hoRow(QStringLiteral("SELECT * FROM CM_STORE@ERP_SEOUL WHERE STORE_IDX='%1'").arg(store));
    }
    QSqlRecord erpPos(const QString& store, const QString& pos)
    {
        return m_world->hoRow(
            QStringLiteral("SELECT * FROM SS_MASTER@ERP_SEOUL WHERE STORE_IDX='%1' AND POS_NO='%2'").arg(store, pos));
    }
    QSqlRecord localStore(const QString& store)
    {
        return m_world->localRow(QStringLiteral("SELECT * FROM CM_STORE WHERE STORE_CD='%1'").arg(store));
    }
    QSqlRecord localPos(const QString& store, const QString& pos)
    {
        return m_world->localRow(
            QStringLiteral("SELECT * FROM SS_MASTER WHERE STORE_CD='%1' AND POS_NO='%2'").arg(store, pos));
    }
    // Reads a key from the TRACE section of TallyraAuth.Ini in the folder of the world's ini path;
    // the "<absent>" default tells a missing key apart from an empty one.
    QString ini(const char* key)
    {
        TIniInfo info;
        info.setFilePath(QFileInfo(m_world->iniPath()).path() + QLatin1Char('/'));
        info.setFileName(QStringLiteral("TallyraAuth.Ini"));
        QString v;
        info.ReadString(QStringLiteral("TRACE"), QLatin1String(key), v, QStringLiteral("<absent>"));
        return v;
    }

    std::unique_ptr<CommandWorld> m_world;
};

// What each command leaves in head office, the ERP database, the local
// database and the registry. The local rows of a removal are seeded first, so
// the release has something to change.
void TestCommandFlow::everyCommandEndToEnd_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QStringList>("hoPrep");
    QTest::addColumn<QStringList>("localPrep");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("pos");
    QTest::addColumn<int>("state");        // head office's state afterwards
    QTest::addColumn<bool>("bound");       // the slot bound to this computer afterwards
    // Compared as "store pos", each half being yn() of one row; "YN -" means a store row and no
    // POS row.
    QTest::addColumn<QString>("erp");      // ERP store + POS flags, "-" for no row
    QTest::addColumn<QString>("local");    // local store + POS flags
    QTest::addColumn<QString>("regKey");   // the key the command works on
    QTest::addColumn<bool>("written");     // true: seven values; false: key erased

    // Takes the store code and its USE_YN, with SEND_YN always 'Y'; seedStore.arg("S0004", "N")
    // gives the inactive store that reinstall must reactivate.
    const QString seedStore = QStringLiteral("INSERT INTO CM_STORE (STORE_CD, STORE_NM, USE_YN, SEND_YN) VALUES ('%1', 'old name', '%2', 'Y')");
    const QString seedPos = QStringLiteral("INSERT INTO SS_MASTER (STORE_CD, POS_NO, USE_YN, SEND_YN) VALUES ('%1', '%2', 'Y', 'Y')");

    QTest::newRow("install: ERP store reactivated, POS inserted; local both inserted")
        << "A0001" << QStringList() << QStringList() << "S0001" << "01" << 2 << true << "YY YY" << "YN YN" << kDefault << true;
    // The local POS is seeded as "2", which the row's pos column also names, so the release has
    // that row to change; state 3, unbound and the Default key erased.
    QTest::newRow("remove: POS deactivated on both sides; the ERP store stays, its POS 05 is in use there")
        << "A0002" << QStringList() << QStringList{seedStore.arg("S0001", "Y"), seedPos.arg("S0001", "2")} << "S0001" << "2"
        << 3 << false << "YN NY" << "NN NN" << kDefault << false;
    QTest::newRow("reinstall: ERP both inserted; local store reactivated, POS inserted")
        << "A0012" << QStringList() << QStringList{seedStore.arg("S0004", "N")} << "S0004" << "02" << 4 << true << "YY YY"
        << "YN YN" << kDefault << true;
    // A0004 is first bound to this computer in head office, since only then may it be removed
    // here; the key worked on is Kds, not Default.
    QTest::newRow("re-remove on the Kds key: ERP POS not there; the store stays, its POS 2 is in use")
        << "A0004"
        << QStringList{QStringLiteral("UPDATE ECM_AUTH_CONFIRM SET OWNER_COMPUTER='%1' WHERE AUTHCONFIRM_IDX='A0004'")
                           .arg(CommandWorld::kComputer)}
        << QStringList() << "S0001" << "03" << 3 << false << "YN -" << "- -" << kKds << false;
}

void TestCommandFlow::everyCommandEndToEnd()
{
    QFETCH(QString, slot);
    QFETCH(QStringList, hoPrep);
    QFETCH(QStringList, localPrep);
    QFETCH(QString, store);
    QFETCH(QString, pos);
    QFETCH(int, state);
    QFETCH(bool, bound);
    QFETCH(QString, erp);
    QFETCH(QString, local);
    QFETCH(QString, regKey);
    QFETCH(bool, written);

    QVERIFY(up(hoPrep));
    for (const QString& sql : localPrep) {
        QVERIFY(m_world->localExec(sql));
    }
    // All three keys are seeded after up(), so every command finds its key present, and an erase
    // must also take the Sub\Deeper and Side subkeys.
    for (const QString& k : {kDefault, kKds, kDid}) {
        seedKey(k);
    }
    const int historyBefore = history(slot);
    QVERIFY(m_world->select(slot));
    // Remembered to prove the list is refreshed in place and keeps the cursor on the same row.
    const int row = w().Records->OraQuery2->RecNo();
    const QString cap = caption();

    const QStringList shown = m_world->press();
    // Exactly two boxes: the question, then the caption with the completion text.
    QCOMPARE(shown, (QStringList{cap + kQuestion, cap + QStringLiteral(" 완료")}));

    const QSqlRecord after = slotRow(slot);
    QCOMPARE(after.value(0).toInt(), state);
    // An unbound slot is expected as an empty string, which a NULL column also reads as through
    // toString.
    QCOMPARE(after.value(1).toString(), bound ? CommandWorld::kComputer : QString());
    QCOMPARE(history(slot), historyBefore + 1);
    QCOMPARE(yn(erpStore(store)) + QLatin1Char(' ') + yn(erpPos(store, pos)), erp);
    QCOMPARE(yn(localStore(store)) + QLatin1Char(' ') + yn(localPos(store, pos)), local);

    // The registry: only the record's hardware key changed.
    for (const QString& k : {kDefault, kKds, kDid}) {
        if (k != regKey) {
            QCOMPARE(value(k, "OLD"), std::string("x\0", 2));
        }
    }
    if (written) {
        TOraQuery* q = w().Records->OraQuery2;
        // BC and FC are the record's text plus one NUL; SVC is five bytes because the length
        // constructor keeps the literal's own terminator.
        QCOMPARE(value(regKey, "BC"), q->FieldText("BRAND_IDX").toStdString() + std::string(1, '\0'));
        QCOMPARE(value(regKey, "FC"), q->FieldText("FRANCHISE_IDX").toStdString() + std::string(1, '\0'));
        QCOMPARE(value(regKey, "SVC"), std::string("NS01", 5));
        QCOMPARE(value(regKey, "BN"), hexValue(q->FieldText("BRAND_NM")));
        QCOMPARE(value(regKey, "SVR"), hexValue(QStringLiteral("10.20.1.11")));
        QCOMPARE(value(regKey, "SVRUR"), hexValue(QStringLiteral("erpuser")));
        QCOMPARE(value(regKey, "SVRPD"), hexValue(QStringLiteral("erp-demo-01")));
        // Writing adds values to the existing key rather than replacing it, so the seeded OLD
        // value stays.
        QCOMPARE(value(regKey, "OLD"), std::string("x\0", 2)); // other values stay
    } else {
        QVERIFY(!reg::keyExists(key(regKey)));
    }

    // The list was refreshed in place: same row, head office's new state.
    QCOMPARE(w().Records->OraQuery2->RecNo(), row);
    QCOMPARE(w().Records->OraQuery2->FieldText("AUTHCONFIRM_IDX"), slot);
    QCOMPARE(w().Records->OraQuery2->FieldInt("STATE"), state);
}

// Return-removal, a quote in a store name, several dashes in a postal code, a
// null column, and the values of this computer.
void TestCommandFlow::valuesAreStoredAsTheRulesSay()
{
    // The doubled quote stores a single quote in the name; ZIP_NO has two dashes; EMAIL_ADDR is
    // NULL in head office.
    QVERIFY(up({QStringLiteral("UPDATE ECM_STORE_INFO SET STORE_NM='Kim''s 김밥', ZIP_NO='06-23-4', EMAIL_ADDR=NULL "
                               "WHERE STORE_IDX='S0001'")}));
    // Return-removal: the Did key goes after the question, and nothing else happens.
    seedKey(kDid);
    seedKey(kDefault);
    // A0005 appears only under the state 9 filter, so the filter must change before it can be
    // selected.
    QVERIFY(m_world->filterState(QStringLiteral("9")));
    QVERIFY(m_world->select(QStringLiteral("A0005")));
    const QString cap = caption();
    const int historyBefore = history(QStringLiteral("A0005"));
    // The completion box carries a second line after a carriage return naming the erased Did key.
    QCOMPARE(m_world->press(),
             (QStringList{cap + kQuestion, cap + QStringLiteral(" 완료\rPOS 설정(레지스트리 키 Did)을 삭제하였습니다.")}));
    QVERIFY(!reg::keyExists(key(kDid)));
    QVERIFY(reg::keyExists(key(kDefault)));
    // Return-removal leaves head office's state at 9, adds no history and writes no local store
    // row.
    QCOMPARE(slotRow(QStringLiteral("A0005")).value(0).toInt(), 9);
    QCOMPARE(history(QStringLiteral("A0005")), historyBefore);
    QVERIFY(localStore(QStringLiteral("S0001")).isEmpty());

    // Back to the state 1 filter for an install of A0001, checking how its values are stored
    // locally.
    QVERIFY(m_world->filterState(QStringLiteral("1")));
    QVERIFY(m_world->select(QStringLiteral("A0001")));
    const QStringList shown = m_world->press();
    QVERIFY2(shown.last().endsWith(QStringLiteral(" 완료")), qPrintable(shown.join('|')));
    const QSqlRecord store = localStore(QStringLiteral("S0001"));
    QCOMPARE(store.value("STORE_NM").toString(), QStringLiteral("Kim's 김밥"));
    // Every dash is removed, not only the first: "06-23-4" becomes "06234".
    QCOMPARE(store.value("ZIP_NO").toString(), QStringLiteral("06234"));
    // A NULL head office column is stored locally as an empty, non-null string; BIGO below follows
    // the same rule.
    QVERIFY(!store.value("EMAIL_ADDR").isNull());
    QCOMPARE(store.value("EMAIL_ADDR").toString(), QString());
    QCOMPARE(store.value("PWD").toString(), CommandWorld::kStorePassword);
    QCOMPARE(store.value("BIGO").toString(), QString());
    QVERIFY(!store.value("BIGO").isNull());
    QCOMPARE(store.value("VENID").toString(), QStringLiteral("VAN001"));
    const QSqlRecord pos = localPos(QStringLiteral("S0001"), QStringLiteral("01"));
    QCOMPARE(pos.value("AFF_NM").toString(), QStringLiteral("Kim's 김밥"));
    QCOMPARE(pos.value("POS_NM").toString(), CommandWorld::kComputer);
    QCOMPARE(pos.value("IP_ADDR").toString(), QStringLiteral("192.168.77.10"));
    QCOMPARE(pos.value("VAN_GB").toString(), QStringLiteral("NONE"));
    const QSqlRecord erp = erpPos(QStringLiteral("S0001"), QStringLiteral("01"));
    QCOMPARE(erp.value("AFF_NM").toString(), QStringLiteral("Kim's 김밥"));
    QCOMPARE(erp.value("IP_ADDR").toString(), QStringLiteral("192.168.77.10"));
    // The ERP store row existed: reactivated, nothing else rewritten.
    QCOMPARE(erpStore(QStringLiteral("S0001")).value("STORE_NM").toString(), QStringLiteral("한솥도시락 강남점"));
}

void TestCommandFlow::statesOutsideTheTableDoNothing_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("0") << 0;
    QTest::newRow("5") << 5;
    QTest::newRow("10") << 10;
}

void TestCommandFlow::statesOutsideTheTableDoNothing()
{
    QFETCH(int, state);
    // A state head office lists under a name of its own but that has no command.
    QVERIFY(up({QStringLiteral("UPDATE ECM_AUTH_CONFIRM SET STATE=%1 WHERE AUTHCONFIRM_IDX='A0001'").arg(state),
                QStringLiteral("INSERT INTO SYSTEM_OPTION_LIST (OPTION_TYPE, OPTION_CD, OPTION_NM, OPTION_NM1, OPTION_SEQ) "
                               "VALUES ('TYRA_CONFIRM', '%1', '기타', '', 9)").arg(state)}));
    QVERIFY(m_world->filterState(QString::number(state)));
    QVERIFY(m_world->select(QStringLiteral("A0001")));
    // No box at all and no history: the press does nothing.
    QCOMPARE(m_world->press(), QStringList());
    QCOMPARE(history(QStringLiteral("A0001")), 0);
}

void TestCommandFlow::bothDatabasesDownShowOnlyTheLocalMessage()
{
    QVERIFY(up());
    QVERIFY(m_world->select(QStringLiteral("A0001")));
    // Pointing the local alias at a missing file makes the local database unreachable, and
    // stopping head office makes it unreachable too; only the local failure is shown.
    QVERIFY(m_world->pointAliasAt(QStringLiteral("/nonexistent/TYRA_SVR.FDB")));
    m_world->ho().stop();
    QCOMPARE(m_world->press(),
             QStringList{CommandWorld::kComputer + QStringLiteral("에 설치된 데이터베이스 검색에 실패하였습니다.")});
}

// Only "SERVICE" (or a row without a name) lets the command go on to its
// question; the question is then cancelled.
void TestCommandFlow::divisionDecides_data()
{
    QTest::addColumn<QString>("localPrep");
    QTest::addColumn<QString>("message"); // empty: the question came

    // Each statement edits DVC_NM of one option row or removes that row or its table; "-" in
    // message means no box at all.
    QTest::newRow("SERVICE") << QString() << QString();
    QTest::newRow("row without a name") << "UPDATE SYSTEM_OPTION_LIST SET DVC_NM='' WHERE IDX=10025" << QString();
    QTest::newRow("null name") << "UPDATE SYSTEM_OPTION_LIST SET DVC_NM=NULL WHERE IDX=10025" << QString();
    // The comparison is case-sensitive: lower-case 'service' is refused like any other name.
    QTest::newRow("lower case") << "UPDATE SYSTEM_OPTION_LIST SET DVC_NM='service' WHERE IDX=10025"
                                << "외식 데이터베이스가 아닙니다.";
    QTest::newRow("retail") << "UPDATE SYSTEM_OPTION_LIST SET DVC_NM='RETAIL' WHERE IDX=10025"
                            << "외식 데이터베이스가 아닙니다.";
    QTest::newRow("row missing: silent") << "DELETE FROM SYSTEM_OPTION_LIST WHERE IDX=10025" << "-";
    QTest::newRow("table missing") << "DROP TABLE SYSTEM_OPTION_LIST"
                                   << "Tallyra(1) 외식/유통 읽기 작업에 실패하였습니다.";
}

void TestCommandFlow::divisionDecides()
{
    QFETCH(QString, localPrep);
    QFETCH(QString, message);
    QVERIFY(up());
    if (!localPrep.isEmpty()) {
        QVERIFY(m_world->localExec(localPrep));
    }
    QVERIFY(m_world->select(QStringLiteral("A0001")));
    const QString cap = caption();
    // Auto-answer is turned off and the next answer set to Cancel, so a question that comes is
    // cancelled and nothing is done.
    TMessageBox::setAutoAnswer(false);
    TMessageBox::clearShown();
    TMessageBox::setNextAnswer(TMessageBox::Cancel);
    w().Records->BtnInstall->click();
    const QStringList shown = TMessageBox::shownTexts();
    if (message.isEmpty()) {
        QCOMPARE(shown, QStringList{cap + kQuestion});
    } else if (message == QLatin1String("-")) {
        QCOMPARE(shown, QStringList());
    } else {
        QCOMPARE(shown.size(), 1);
        // startsWith, since the box may carry more text after the expected message.
        QVERIFY2(shown.first().startsWith(message), qPrintable(shown.first()));
    }
    QCOMPARE(history(QStringLiteral("A0001")), 0);
}

// Head office refuses (the slot changed meanwhile): its reason is shown,
// nothing is provisioned and the list keeps what it showed.
void TestCommandFlow::headOfficeRefusalProvisionsNothing()
{
    QVERIFY(up());
    QVERIFY(m_world->select(QStringLiteral("A0001")));
    // Head office changes after the selection, so the list still shows state 1 while head office
    // holds 2.
    QVERIFY(m_world->hoExec(QStringLiteral("UPDATE ECM_AUTH_CONFIRM SET STATE=2 WHERE AUTHCONFIRM_IDX='A0001'")));
    const QString cap = caption();
    QCOMPARE(m_world->press(),
             (QStringList{cap + kQuestion, cap + QStringLiteral(" 실패:설치상태가 변경되었습니다. 목록을 갱신한 뒤 다시 시도해주십시오.")}));
    QCOMPARE(yn(erpPos(QStringLiteral("S0001"), QStringLiteral("01"))), QStringLiteral("-"));
    QVERIFY(localStore(QStringLiteral("S0001")).isEmpty());
    QVERIFY(!reg::keyExists(key(kDefault)));
    // After a refusal the list is not refreshed and still shows state 1.
    QCOMPARE(w().Records->OraQuery2->FieldInt("STATE"), 1); // not refreshed
}

void TestCommandFlow::erpRegistrationFailureRollsBackHeadOffice_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("detail"); // part of the details
    QTest::addColumn<bool>("called");    // head office's procedure ran (and was rolled back)
    // Empty and unknown link names reach head office's procedure, which is then rolled back; names
    // with spaces, comment marks or line breaks are refused before the question, and the details
    // show the name.
    QTest::newRow("empty link name") << "" << "ORA-" << true;
    QTest::newRow("link to no database") << "ERP_NOWHERE" << "ORA-02019" << true;
    QTest::newRow("hostile link name") << "ERP_SEOUL WHERE 1=0 --" << "SERVER_DBLINK: ERP_SEOUL WHERE" << false;
    QTest::newRow("line break in link name") << "ERP_SEOUL\nX" << "SERVER_DBLINK: ERP_SEOUL\nX" << false;
}

void TestCommandFlow::erpRegistrationFailureRollsBackHeadOffice()
{
    QFETCH(QString, link);
    QFETCH(QString, detail);
    QFETCH(bool, called);
    QVERIFY(up({QStringLiteral("UPDATE ECM_NAMESERVER SET SERVER_DBLINK='%1' WHERE SERVER_IDX='NS01'").arg(link)}));
    QVERIFY(m_world->select(QStringLiteral("A0001")));
    QCOMPARE(w().Records->OraQuery2->FieldText("SERVER_DBLINK"), link);
    const QString erpStoreBefore = yn(erpStore(QStringLiteral("S0001")));
    const QString cap = caption();
    QString error;
    // For names that must be refused, head office is told to drop the connection if
    // AUTHCODE_INSTALL2 is called; a connection still up after the press shows the procedure never
    // ran, and the control is cleared again.
    if (!called) { // had the procedure been called, head office would drop the connection
        QVERIFY2(sendHeadOfficeControl(m_world->ho().session()->database(), {QStringLiteral("drop-on=AUTHCODE_INSTALL2")},
                                       &error),
                 qPrintable(error));
    }

    const QStringList shown = m_world->press();
    if (!called) {
        QVERIFY(w().ServerSession->Connected());
        QVERIFY(sendHeadOfficeControl(m_world->ho().session()->database(), {QStringLiteral("clear")}, &error));
    }
    // One box for the outcome; a name that is not plain is refused before the question.
    QCOMPARE(shown.size(), called ? 2 : 1);
    const QString outcome = shown.last();
    QVERIFY2(outcome.startsWith(cap + QStringLiteral(" 실패")), qPrintable(outcome));
    if (called) {
        QVERIFY2(outcome.contains(QStringLiteral("Ledgrove 매장정보 등록 실패하였습니다(3).")), qPrintable(outcome));
    } else {
        QVERIFY2(outcome.contains(QStringLiteral("링크 이름이 올바르지 않아")), qPrintable(outcome));
    }
    // Database error codes appear only in the details, never in the box text.
    QVERIFY2(!outcome.contains(QStringLiteral("ORA-")), qPrintable(outcome));
    QVERIFY2(TMessageBox::shownDetails().last().contains(detail), qPrintable(TMessageBox::shownDetails().last()));
    QCOMPARE(slotRow(QStringLiteral("A0001")).value(0).toInt(), 1);
    QCOMPARE(history(QStringLiteral("A0001")), 0);
    // Whatever the ERP statements did to the store is rolled back with head office's call.
    QCOMPARE(yn(erpStore(QStringLiteral("S0001"))), erpStoreBefore);
    QVERIFY(localStore(QStringLiteral("S0001")).isEmpty()); // local never attempted
    QVERIFY(!reg::keyExists(key(kDefault)));
}

// The trace of a failed registration: the step, both statements, and the
// store password as asterisks; nothing at all unless MSG is "DEBUG".
void TestCommandFlow::traceMasksThePassword_data()
{
    QTest::addColumn<QString>("mode"); // empty: the key absent
    QTest::addColumn<bool>("traced");
    QTest::newRow("DEBUG") << "DEBUG" << true;
    QTest::newRow("debug is not DEBUG") << "debug" << false;
    QTest::newRow("MSG absent") << "" << false;
}

void TestCommandFlow::traceMasksThePassword()
{
    QFETCH(QString, mode);
    QFETCH(bool, traced);
    // The ERP column holds six characters: the store insert (step 3) fails.
    QVERIFY(up({QStringLiteral("UPDATE ECM_STORE_INFO SET ZIP_NO='1234567' WHERE STORE_IDX='S0004'")}));
    if (!mode.isEmpty()) {
        // MSG is written only for a non-empty mode, so the "MSG absent" row keeps the key missing.
        QVERIFY(w().IniInfo->WriteString(QStringLiteral("TRACE"), QStringLiteral("MSG"), mode));
    }
    QVERIFY(m_world->select(QStringLiteral("A0012")));
    const QStringList shown = m_world->press();
    QVERIFY2(shown.size() == 2 && shown[1].contains(QStringLiteral(" 실패: Ledgrove 매장정보 등록 실패하였습니다(3).")),
             qPrintable(shown.join('|')));
    // A0012 stays at state 3: the failed reinstall changed nothing in head office.
    QCOMPARE(slotRow(QStringLiteral("A0012")).value(0).toInt(), 3);

    // An absent MSG reads back as NORMAL after the press, while a written mode, even lower case,
    // stays as written.
    QCOMPARE(ini("MSG"), mode.isEmpty() ? QStringLiteral("NORMAL") : mode);
    if (traced) {
        // LINE records the failing step; RESULT1 is the failing insert with the password as eight
        // asterisks; RESULT2 is the POS count query of the same store and POS.
        QCOMPARE(ini("LINE"), QStringLiteral("3"));
        QVERIFY2(ini("RESULT1").startsWith(QStringLiteral("INSERT INTO CM_STORE@ERP_SEOUL (STORE_IDX")), qPrintable(ini("RESULT1")));
        QVERIFY(ini("RESULT1").contains(QStringLiteral("'********'")));
        QCOMPARE(ini("RESULT2"),
                 QStringLiteral("SELECT COUNT(*) CNT FROM SS_MASTER@ERP_SEOUL WHERE STORE_IDX='S0004' AND POS_NO='02'"));
    } else {
        QCOMPARE(ini("RESULT1"), QStringLiteral("<absent>"));
    }
    QFile file(m_world->iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole ini file never holds the store password, traced or not.
    QVERIFY(!file.readAll().contains(CommandWorld::kStorePassword.toUtf8()));
}

// The local insert fails after the ERP statements ran: the ERP rows and head
// office's call go back together, and the registry is left alone.
void TestCommandFlow::localFailureRollsBackErpAndHeadOffice()
{
    QVERIFY(up());
    // The check constraint refuses POS 01 locally, so the local insert fails only after the ERP
    // statements have run.
    QVERIFY(m_world->localExec(QStringLiteral("ALTER TABLE SS_MASTER ADD CONSTRAINT CK_NOT_01 CHECK (POS_NO <> '01')")));
    QVERIFY(m_world->select(QStringLiteral("A0001")));
    const QString cap = caption();
    const QStringList shown = m_world->press();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[1].startsWith(cap + QStringLiteral(" 실패: Tallyra 매장정보 등록 실패하였습니다(1).")), qPrintable(shown[1]));
    QVERIFY2(TMessageBox::shownDetails().last().contains(QStringLiteral("CK_NOT_01")),
             qPrintable(TMessageBox::shownDetails().last()));
    QCOMPARE(slotRow(QStringLiteral("A0001")).value(0).toInt(), 1);
    QCOMPARE(history(QStringLiteral("A0001")), 0);
    // The ERP store is back to its flags before the press: its reactivation was rolled back with
    // the rest.
    QCOMPARE(yn(erpStore(QStringLiteral("S0001"))), QStringLiteral("YN")); // the update went back
    QCOMPARE(yn(erpPos(QStringLiteral("S0001"), QStringLiteral("01"))), QStringLiteral("-"));
    // A local store row without its POS row would mean the two local inserts were not one unit.
    QVERIFY(localStore(QStringLiteral("S0001")).isEmpty()); // both local rows or neither
    QVERIFY(!reg::keyExists(key(kDefault)));
}

// Creates the QApplication the window and message boxes need and runs every slot in declaration
// order.
QTEST_MAIN(TestCommandFlow)
#include "tst_commandflow.moc"
