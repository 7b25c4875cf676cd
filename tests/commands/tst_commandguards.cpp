// What a command must never do besides its own work: overwrite or erase the
// POS configuration another slot uses, deactivate a store another of its POS
// still uses, wait without end for a local row another program holds, leave
// head office half done when its connection drops, or keep quiet about a
// registry that refused.
// Head office (the stand-in), the ERP database, the local POS database on the
// machine's Firebird server and the registry store, read back after each press.
#include "CommandWorld.h"

#include "app/U_Main.h"
#include "headoffice/driver/RegisterDriver.h"
#include "check/HeadOfficeReader.h"
#include "check/RegistryValues.h"
#include "commands/KXRegEdit.h"
#include "commands/LocalWork.h"
#include "commands/PosConfiguration.h"
#include "records/RecordsController.h"
#include "platform/Registry.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>

namespace {
const QString kDefault = QStringLiteral("CompanyName\\ProgramName\\Default");
const QString kQuestion = QStringLiteral("작업을 진행하시겠습니까?");

} // namespace

class TestCommandGuards : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TMessageBox::clearShown();
        TMessageBox::setAutoAnswer(true);
        m_world = std::make_unique<CommandWorld>();
    }
    void cleanup() { m_world.reset(); }

    void configurationOfAnotherSlotIsLeftAlone_data();
    void configurationOfAnotherSlotIsLeftAlone();
    void releaseKeepsTheStoreWhileAnotherPosIsInUse_data();
    void releaseKeepsTheStoreWhileAnotherPosIsInUse();
    void lockedLocalRowFailsWithinTheLimit_data();
    void lockedLocalRowFailsWithinTheLimit();
    void lostConnectionLeavesAllOrNothing_data();
    void lostConnectionLeavesAllOrNothing();
    void refusedRegistryIsReported();

private:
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
    QString caption() { return w().Records->BtnInstall->text(); }
    int state(const QString& idx)
    {
        return m_world->hoRow(QStringLiteral("SELECT STATE FROM ECM_AUTH_CONFIRM WHERE AUTHCONFIRM_IDX='%1'").arg(idx))
            .value(0)
            .toInt();
    }
    int history(const QString& idx)
    {
        return m_world->hoCount(
            QStringLiteral("SELECT COUNT(*) FROM ECM_AUTH_HISTORY WHERE AUTHCONFIRM_IDX='%1'").arg(idx));
    }
    // Store row and POS row flags, "-" for a missing row: the ERP database's and the local one's.
    QString erp(const QString& pos)
    {
        return yn(m_world->hoRow(QStringLiteral("SELECT * FROM CM_STORE@ERP_SEOUL WHERE STORE_IDX='S0001'"))) + QLatin1Char(' ')
            + yn(m_world->hoRow(
                QStringLiteral("SELECT * FROM SS_MASTER@ERP_SEOUL WHERE STORE_IDX='S0001' AND POS_NO='%1'").arg(pos)));
    }
    QString local(const QString& pos)
    {
        return yn(m_world->localRow(QStringLiteral("SELECT * FROM CM_STORE WHERE STORE_CD='S0001'"))) + QLatin1Char(' ')
            + yn(m_world->localRow(
                QStringLiteral("SELECT * FROM SS_MASTER WHERE STORE_CD='S0001' AND POS_NO='%1'").arg(pos)));
    }
    // A slot as head office has it, with what its install writes.
    THoSlot hoSlot(const QString& idx)
    {
        const QSqlRecord keys = m_world->hoRow(
            QStringLiteral("SELECT AUTH_STORE_IDX, POS_NO FROM ECM_AUTH_CONFIRM WHERE AUTHCONFIRM_IDX='%1'").arg(idx));
        QList<THoSlot> found;
        QString error;
        THeadOfficeReader reader(m_world->ho().session());
        reader.readSlots(QStringLiteral("-"), {{keys.value(0).toString(), keys.value(1).toString()}}, found, error);
        return found.value(0);
    }
    // Whose values the key holds: the slot's idx, "" when it is gone, "?" otherwise.
    QString keyHolds(const QString& regKey, const QStringList& candidates)
    {
        const RegistryValues::TKeyState key = RegistryValues::Read(regKey);
        if (!key.exists) {
            return QString();
        }
        for (const QString& idx : candidates) {
            if (RegistryValues::Differing(key, hoSlot(idx).record).isEmpty()) {
                return idx;
            }
        }
        return QStringLiteral("?");
    }

    std::unique_ptr<CommandWorld> m_world;
};

// The key of the slot's hardware type holds another slot's configuration (or
// its own): before head office is asked the command compares, and what belongs
// to another slot installed here is neither overwritten nor erased. Installed
// here in the demo: A0002 (강남점 POS 2) and A0013 (신촌점 POS 01, another
// brand), both on the Default key; A0001, A0011 and A0018 are not installed.
void TestCommandGuards::configurationOfAnotherSlotIsLeftAlone_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("stateFilter"); // the list the slot is picked from
    QTest::addColumn<QStringList>("hoPrep");
    QTest::addColumn<QString>("seed");      // the slot whose values the Default key holds first
    QTest::addColumn<QString>("outcome");   // how the one box after the question (or instead of it) begins
    QTest::addColumn<QString>("says");      // and what it names
    QTest::addColumn<int>("state");         // head office afterwards
    QTest::addColumn<QString>("keyAfter");  // whose values the key holds afterwards ("" gone)

    const QString bindA0001 = QStringLiteral("UPDATE ECM_AUTH_CONFIRM SET STATE=2, OWNER_COMPUTER='%1' WHERE AUTHCONFIRM_IDX='A0001'")
                                  .arg(CommandWorld::kComputer);
    QTest::newRow("install over another installed slot's values: refused")
        << "A0001" << "" << QStringList() << "A0013" << " 실패:" << "S0005" << 1 << "A0013";
    const QString unbind = QStringLiteral("UPDATE ECM_AUTH_CONFIRM SET OWNER_COMPUTER='COUNTER-9' "
                                          "WHERE AUTHCONFIRM_IDX IN ('A0002', 'A0013')");
    QTest::newRow("install into a key with its own values: goes ahead")
        << "A0001" << "" << QStringList() << "A0001" << " 완료" << "" << 2 << "A0001";
    QTest::newRow("install over values no installed slot has: refused, the check tidies up")
        << "A0001" << "" << QStringList{unbind} << "A0011" << " 실패:" << "설치 점검" << 1 << "A0011";
    QTest::newRow("remove where the key holds another installed slot's values: refused")
        << "A0002" << "" << QStringList() << "A0013" << " 실패:" << "S0005" << 2 << "A0013";
    QTest::newRow("remove where another installed slot has the same values: key kept")
        << "A0002" << "" << QStringList{bindA0001} << "A0002" << " 완료" << "POS 01" << 3 << "A0001";
    QTest::newRow("return-removal of another store's slot over an installed slot's key: refused")
        << "A0018" << "9" << QStringList() << "A0013" << " 실패:" << "S0005" << 9 << "A0013";
    QTest::newRow("return-removal where an installed slot has the same values: key kept")
        << "A0018" << "9" << QStringList() << "A0002" << " 완료" << "S0001) POS 2" << 9 << "A0001";
    QTest::newRow("return-removal of a key no installed slot uses: erased")
        << "A0018" << "9" << QStringList{unbind} << "A0018" << " 완료" << "삭제하였습니다" << 9 << "";
}

void TestCommandGuards::configurationOfAnotherSlotIsLeftAlone()
{
    QFETCH(QString, slot);
    QFETCH(QString, stateFilter);
    QFETCH(QStringList, hoPrep);
    QFETCH(QString, seed);
    QFETCH(QString, outcome);
    QFETCH(QString, says);
    QFETCH(int, state);
    QFETCH(QString, keyAfter);

    QVERIFY(up(hoPrep));
    TKXRegEdit reg;
    reg.setREGKEY(kDefault);
    const THoSlot seeded = hoSlot(seed);
    QVERIFY(seeded.detailed);
    QVERIFY(PosConfiguration::Write(reg, seeded.record));
    if (!stateFilter.isEmpty()) {
        QVERIFY(m_world->filterState(stateFilter));
    }
    QVERIFY(m_world->select(slot));
    QCOMPARE(w().AuthReg->REGKEY(), kDefault);
    const QString cap = caption();
    const int historyBefore = history(slot);
    const QString erpBefore = erp(QStringLiteral("01"));

    const QStringList shown = m_world->press();
    QVERIFY2(!shown.isEmpty() && shown.last().startsWith(cap + outcome), qPrintable(shown.join('|')));
    QVERIFY2(shown.last().contains(says), qPrintable(shown.last()));
    // A refusal comes before the question: nothing was asked, nothing changed.
    const bool refused = outcome == QStringLiteral(" 실패:");
    QCOMPARE(shown.size(), refused ? 1 : 2);
    QCOMPARE(this->state(slot), state);
    if (refused) {
        QCOMPARE(history(slot), historyBefore);
        QCOMPARE(erp(QStringLiteral("01")), erpBefore);
        QCOMPARE(local(QStringLiteral("01")), QStringLiteral("- -"));
    }
    QCOMPARE(keyHolds(kDefault, {QStringLiteral("A0001"), QStringLiteral("A0002"), QStringLiteral("A0011"),
                                 QStringLiteral("A0013"), QStringLiteral("A0018")}),
             keyAfter);
}

// A release deactivates the store row only when no other POS row of the store
// stays in use; otherwise the POS row alone (ERP and local alike).
void TestCommandGuards::releaseKeepsTheStoreWhileAnotherPosIsInUse_data()
{
    QTest::addColumn<QStringList>("hoPrep");
    QTest::addColumn<QString>("otherLocalPos"); // USE_YN of 강남점 POS 05 locally, "" no row
    QTest::addColumn<QString>("erp");           // ERP store + POS 2 afterwards
    QTest::addColumn<QString>("local");         // local store + POS 2 afterwards

    // The demo's ERP database has 강남점 POS 05 in use.
    const QString erpPos05 = QStringLiteral("UPDATE SS_MASTER@ERP_SEOUL SET USE_YN='N' WHERE STORE_IDX='S0001' AND POS_NO='05'");
    QTest::newRow("last POS of the store: both rows released")
        << QStringList{erpPos05} << "" << "NY NY" << "NN NN";
    QTest::newRow("another POS released already: both rows released")
        << QStringList{erpPos05} << "N" << "NY NY" << "NN NN";
    QTest::newRow("another POS in use on both sides: the store rows stay")
        << QStringList() << "Y" << "YN NY" << "YY NN";
    QTest::newRow("in use only locally: the local store row stays")
        << QStringList{erpPos05} << "Y" << "NY NY" << "YY NN";
}

void TestCommandGuards::releaseKeepsTheStoreWhileAnotherPosIsInUse()
{
    QFETCH(QStringList, hoPrep);
    QFETCH(QString, otherLocalPos);
    QFETCH(QString, erp);
    QFETCH(QString, local);
    QVERIFY(up(hoPrep));
    QVERIFY(m_world->localExec(
        QStringLiteral("INSERT INTO CM_STORE (STORE_CD, STORE_NM, USE_YN, SEND_YN) VALUES ('S0001', 'x', 'Y', 'Y')")));
    QVERIFY(m_world->localExec(
        QStringLiteral("INSERT INTO SS_MASTER (STORE_CD, POS_NO, USE_YN, SEND_YN) VALUES ('S0001', '2', 'Y', 'Y')")));
    if (!otherLocalPos.isEmpty()) {
        QVERIFY(m_world->localExec(QStringLiteral("INSERT INTO SS_MASTER (STORE_CD, POS_NO, USE_YN, SEND_YN) "
                                                  "VALUES ('S0001', '05', '%1', 'Y')")
                                       .arg(otherLocalPos)));
    }
    QVERIFY(m_world->select(QStringLiteral("A0002")));
    const QString cap = caption();
    QCOMPARE(m_world->press(), (QStringList{cap + kQuestion, cap + QStringLiteral(" 완료")}));
    QCOMPARE(this->erp(QStringLiteral("2")), erp);
    QCOMPARE(this->local(QStringLiteral("2")), local);
}

// Another program keeps a local row locked (an uncommitted update): the
// command gives up after the limit with a plain message, head office and the
// ERP rows go back, and the window kept handling its timers meanwhile.
void TestCommandGuards::lockedLocalRowFailsWithinTheLimit_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("locked"); // the statement the other connection holds
    QTest::addColumn<int>("state");      // head office's state, before and after
    QTest::newRow("install, store row locked") << "A0001" << "UPDATE CM_STORE SET BIGO='pos' WHERE STORE_CD='S0001'" << 1;
    QTest::newRow("remove, POS row locked") << "A0002" << "UPDATE SS_MASTER SET TM_NO='1' WHERE STORE_CD='S0001' AND POS_NO='2'" << 2;
}

void TestCommandGuards::lockedLocalRowFailsWithinTheLimit()
{
    QFETCH(QString, slot);
    QFETCH(QString, locked);
    QFETCH(int, state);
    QVERIFY(up());
    QVERIFY(m_world->localExec(
        QStringLiteral("INSERT INTO CM_STORE (STORE_CD, STORE_NM, USE_YN, SEND_YN) VALUES ('S0001', 'x', 'N', 'N')")));
    QVERIFY(m_world->localExec(
        QStringLiteral("INSERT INTO SS_MASTER (STORE_CD, POS_NO, USE_YN, SEND_YN) VALUES ('S0001', '2', 'Y', 'N')")));
    QVERIFY(m_world->holdLocalLock(locked));
    QVERIFY(m_world->select(slot));
    const QString cap = caption();
    const QString erpBefore = erp(QStringLiteral("2"));

    LocalWork::setLimitMs(2000);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(100);
    QElapsedTimer clock;
    clock.start();
    const QStringList shown = m_world->press();
    const qint64 took = clock.elapsed();
    ticker.stop();
    LocalWork::setLimitMs(0);
    m_world->releaseLocalLock();

    QVERIFY2(took < 8000, qPrintable(QString::number(took)));
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks))); // the window's event loop went on
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[1].startsWith(cap + QStringLiteral(" 실패: ")), qPrintable(shown[1]));
    QVERIFY2(shown[1].contains(QStringLiteral("2초 안에 응답하지 않았습니다")), qPrintable(shown[1]));
    QVERIFY2(shown[1].contains(QStringLiteral("작업을 취소하였습니다")), qPrintable(shown[1]));
    QCOMPARE(this->state(slot), state);
    QCOMPARE(history(slot), 0);
    QCOMPARE(erp(QStringLiteral("2")), erpBefore);
    QCOMPARE(local(QStringLiteral("2")), QStringLiteral("NN YN"));
}

// Head office drops the console's connection at each statement of an install
// in turn: head office and the ERP rows are all there or none, and " 완료"
// comes only when the command was committed.
void TestCommandGuards::lostConnectionLeavesAllOrNothing_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("committed");
    QTest::newRow("procedure call") << "AUTHCODE_INSTALL2" << false;
    QTest::newRow("ERP store count") << "COUNT\\(\\*\\) CNT FROM CM_STORE@" << false;
    QTest::newRow("ERP POS count") << "COUNT\\(\\*\\) CNT FROM SS_MASTER@" << false;
    QTest::newRow("ERP store update") << "UPDATE CM_STORE@" << false;
    QTest::newRow("ERP POS insert") << "INSERT INTO SS_MASTER@" << false;
    QTest::newRow("refresh after the commit") << "ECM_AUTH_CONFIRM EAC" << true;
}

void TestCommandGuards::lostConnectionLeavesAllOrNothing()
{
    QFETCH(QString, pattern);
    QFETCH(bool, committed);
    QVERIFY(up());
    QVERIFY(m_world->select(QStringLiteral("A0001")));
    QString error;
    QVERIFY2(sendHeadOfficeControl(m_world->ho().session()->database(), {QStringLiteral("drop-on=") + pattern}, &error),
             qPrintable(error));
    const QString cap = caption();
    const QStringList shown = m_world->press();
    QVERIFY2(sendHeadOfficeControl(m_world->ho().session()->database(), {QStringLiteral("clear")}, &error),
             qPrintable(error));

    QVERIFY(!w().ServerSession->Connected());
    for (const QString& text : shown) {
        QVERIFY2(!text.contains(QStringLiteral("ORA-")), qPrintable(text)); // the console words the loss
    }
    // Beside the window's own notice of the lost connection, one box tells the
    // command's outcome: committed or not.
    QStringList outcomes;
    for (const QString& text : shown) {
        if (text.startsWith(cap + QLatin1Char(' '))) {
            outcomes << text;
        }
    }
    QCOMPARE(outcomes.size(), 1);
    QVERIFY2(outcomes[0].startsWith(cap + (committed ? QStringLiteral(" 완료") : QStringLiteral(" 실패"))),
             qPrintable(outcomes[0]));
    if (committed) {
        QVERIFY2(outcomes[0].contains(QStringLiteral("목록을 다시 읽지 못하였습니다")), qPrintable(outcomes[0]));
    }
    QCOMPARE(state(QStringLiteral("A0001")), committed ? 2 : 1);
    QCOMPARE(history(QStringLiteral("A0001")), committed ? 1 : 0);
    QCOMPARE(erp(QStringLiteral("01")), committed ? QStringLiteral("YY YY") : QStringLiteral("YN -"));
    QCOMPARE(platform::registry::keyExists(kDefault.toStdString()), committed);
}

// The registry refuses (its folder is a file): head office keeps the command,
// and the installer is told the POS configuration was not written.
void TestCommandGuards::refusedRegistryIsReported()
{
    QVERIFY(up());
    QFile blocker(m_world->registryRoot() + QStringLiteral("/HKEY_LOCAL_MACHINE"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(m_world->select(QStringLiteral("A0001")));
    const QString cap = caption();
    const QStringList shown = m_world->press();
    QCOMPARE(shown.size(), 2);
    // Committed, and the way to the values: the installation check's repair.
    QVERIFY2(shown[1].startsWith(cap + QStringLiteral(" 완료\r단, POS 설정(레지스트리 키 Default)을 기록하지 못하였습니다.")),
             qPrintable(shown[1]));
    QVERIFY2(shown[1].contains(QStringLiteral("'설치 점검'")), qPrintable(shown[1]));
    QCOMPARE(state(QStringLiteral("A0001")), 2);
}

QTEST_MAIN(TestCommandGuards)
#include "tst_commandguards.moc"
