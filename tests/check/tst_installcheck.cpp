// The installation check on the demo world: a computer set up right passes;
// each place disturbed by hand is named with the right verdict and exit code;
// the view's repair puts exactly the local side right and a second check
// passes; the report and the repair log hold no secret.
#include "CheckWorld.h"

#include "LocalServer.h"
#include "app/U_Main.h"
#include "check/CheckRepair.h"
#include "check/HeadOfficeReader.h"
#include "commands/PosConfiguration.h"
#include "check/ReportFileDialog.h"
#include "check/U_InstallCheck.h"
#include "commands/KXRegEdit.h"
#include "platform/HexSplit.h"
#include "platform/Registry.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"
#include "support/SiteSettings.h"

#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace reg = platform::registry;

namespace {
// The two registry keys the tests write and read directly, the Default key of the installed slot
// and the Kds key.
const QString kDefault = QStringLiteral("CompanyName\\ProgramName\\Default");
const QString kKds = QStringLiteral("CompanyName\\ProgramName\\Kds");

// Each value names one disturbance that driftIsNamedAndRepaired applies by hand after a clean
// install.
enum class Drift {
    LocalRowsMissing,
    LocalPosNotInUse,
    LocalRowsActiveForReleasedSlot,
    RegistryKeyMissing,
    RegistryValueStale,
    RegistryKeyLeftOver,
    WrongDivision,
    AliasMissing,
    AliasTwice,
    AliasAtMissingFile,
    HeadOfficeDown,
};

// Builds a registry value the way the tests store and compare it: ANSI bytes passed through
// hexSplit, followed by one NUL. This lets a test write a stale value, or compare a read value
// with what a repair should leave.
std::string hexValue(const QString& text)
{
    const QByteArray bytes = TKXRegEdit::ansiBytes(text);
    return platform::hexSplit(std::string_view(bytes.constData(), bytes.size())) + std::string(1, '\0');
}

// Lists each item whose verdict is not Ok as key=verdict text, joined by ", ". An empty result
// means every item passed, and a non-empty one doubles as the failure message.
QString verdicts(const TCheckReport& report)
{
    QStringList out;
    for (const TCheckItem& item : report.items) {
        if (item.verdict != CheckVerdict::Ok) {
            out << item.key + QLatin1Char('=') + VerdictText(item.verdict);
        }
    }
    return out.join(QStringLiteral(", "));
}
} // namespace

// Drift must be a registered metatype before it can be a QTest data column.
Q_DECLARE_METATYPE(Drift)

class TestInstallCheck : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TMessageBox::clearShown();
        TMessageBox::setAutoAnswer(true);
        TReportFileDialog::clear();
        // Save dialogs are cancelled unless a test supplies a file with setNextFile().
        TReportFileDialog::setAutoCancel(true);
        m_world = std::make_unique<CheckWorld>();
        QVERIFY2(m_world->start(), qPrintable(m_world->reason()));
    }
    void cleanup() { m_world.reset(); }

    void cleanComputerPasses();
    void demoWorldAsItComes();
    void sharedKeyIsJudgedByItsValues_data();
    void sharedKeyIsJudgedByItsValues();
    void driftIsNamedAndRepaired_data();
    void driftIsNamedAndRepaired();
    void repairAsksFirstAndLogsWithoutSecrets();
    void savedReportHoldsNoSecret();

private:
    CheckWorld& world() { return *m_world; }
    // Returns "-" when no row matches. Otherwise it returns USE_YN and SEND_YN, each trimmed and
    // joined: "YN" for a row in use but not sent, "NN" for one neither in use nor sent.
    QString localFlags(const QString& table, const QString& where)
    {
        const QSqlRecord row = world().localRow(QStringLiteral("SELECT USE_YN, SEND_YN FROM %1 WHERE %2").arg(table, where));
        return row.isEmpty() ? QStringLiteral("-")
                             : row.value(0).toString().trimmed() + row.value(1).toString().trimmed();
    }
    // What head office and the ERP database hold of the world's slots.
    QString headOfficeSide()
    {
        // Snapshot of the slot table and the ERP store and POS rows as one text. The rows come in
        // ORDER BY order, so equal data gives equal text before and after a repair.
        QStringList rows;
        for (const char* sql : {"SELECT AUTHCONFIRM_IDX, STATE, OWNER_COMPUTER FROM ECM_AUTH_CONFIRM ORDER BY 1",
                                "SELECT STORE_IDX, USE_YN, SEND_YN FROM CM_STORE@ERP_SEOUL ORDER BY 1",
                                "SELECT STORE_IDX, POS_NO, USE_YN, SEND_YN FROM SS_MASTER@ERP_SEOUL ORDER BY 1, 2"}) {
            QSqlQuery q(world().ho().session()->database());
            q.exec(QLatin1String(sql));
            while (q.next()) {
                QStringList cols;
                for (int i = 0; i < q.record().count(); ++i) {
                    cols << q.value(i).toString();
                }
                rows << cols.join(QLatin1Char('|'));
            }
        }
        return rows.join(QLatin1Char('\n'));
    }
    QStringList secrets()
    {
        const SiteSettings& site = SiteSettings::instance();
        // The hex forms have their trailing NUL dropped, so an encoded copy is found wherever it
        // appears in a text.
        return {site.value(SiteSettings::HeadOfficeUser),
                site.value(SiteSettings::HeadOfficePassword),
                site.value(SiteSettings::LocalDBAdminPassword),
                site.value(SiteSettings::DefaultStorePassword),
                QStringLiteral("erp-demo-01"), // the name server's password (SVRPD)
                QStringLiteral("erpuser"),     // its account (SVRUR)
                QString::fromStdString(hexValue(QStringLiteral("erp-demo-01"))).chopped(1),
                QString::fromStdString(hexValue(QStringLiteral("erpuser"))).chopped(1)};
    }

    std::unique_ptr<CheckWorld> m_world;
};

void TestInstallCheck::cleanComputerPasses()
{
    QVERIFY(world().installClean());
    const TCheckReport report = world().check();
    QVERIFY2(verdicts(report).isEmpty(), qPrintable(verdicts(report)));
    QCOMPARE(report.exitCode(), 0);
    QVERIFY(report.repairs.isEmpty());
    // find() returns null for an absent key, so each listed item must be in the report even though
    // all are Ok.
    for (const char* key : {"server", "alias.file", "alias.definition", "alias.target", "alias.database",
                            "alias.division", "ho.document", "ho.session", "ho.slots", "slot.A0001.ho",
                            "slot.A0001.erp", "slot.A0001.local", "slot.A0001.registry"}) {
        QVERIFY2(report.find(QLatin1String(key)), key);
    }
    // The evidence is what was found: the seven values decoded, the ERP rows.
    const QString text = report.text();
    QVERIFY(text.contains(QStringLiteral("BN    = \"한솥도시락\"  일치")));
    QVERIFY(text.contains(QStringLiteral("SVR   = \"10.20.1.11\"  일치")));
    QVERIFY(text.contains(QStringLiteral("SVRPD = ********  일치")));
    QVERIFY(text.contains(QStringLiteral("SS_MASTER S0001/01: USE_YN=Y, SEND_YN=Y")));
    QVERIFY(text.contains(QStringLiteral("결과      : 정상")));
}

// The demo world binds three slots installed on this computer (강남점 POS 2
// and 05, 신촌점 POS 01) that the fresh POS database and registry know nothing
// of; 강남점 POS 2 and 신촌점 use the Default key, 강남점 POS 05 the Did key,
// and 신촌점 has no ERP rows. Removing them through the console and installing
// 강남점 POS 01 leaves a computer that passes.
void TestInstallCheck::demoWorldAsItComes()
{
    QVERIFY(world().login());
    TCheckReport report = world().check();
    QCOMPARE(report.exitCode(), 1);
    const QStringList expected{QStringLiteral("slot.A0002.local"), QStringLiteral("slot.A0002.registry"),
                               QStringLiteral("slot.A0013.erp"), QStringLiteral("slot.A0013.local"),
                               QStringLiteral("slot.A0013.registry"), QStringLiteral("slot.A0020.local"),
                               QStringLiteral("slot.A0020.registry")};
    QStringList problems;
    // Problems are collected in report order, so the comparison checks both which items fail and
    // the order the check reports them in.
    for (const TCheckItem& item : report.items) {
        if (item.verdict != CheckVerdict::Ok) {
            problems << item.key;
        }
    }
    QCOMPARE(problems, expected);
    // Two installed slots on one key: no value can be right for both.
    QCOMPARE(report.find(QStringLiteral("slot.A0002.registry"))->repair, -1);
    QVERIFY(report.find(QStringLiteral("slot.A0002.local"))->repair >= 0);

    // Each press must end in " 완료". The three demo slots are pressed first and A0001 last.
    for (const char* slot : {"A0002", "A0013", "A0020", "A0001"}) {
        QVERIFY(world().select(QLatin1String(slot)));
        const QStringList shown = world().press();
        QVERIFY2(!shown.isEmpty() && shown.last().endsWith(QStringLiteral(" 완료")), qPrintable(shown.join(QLatin1Char('|'))));
    }
    report = world().check();
    QVERIFY2(report.exitCode() == 0, qPrintable(verdicts(report)));
    // Still bound here, not installed: the return-removed 강남점 POS 04 and the removed 종로점 POS 02.
    QCOMPARE(report.find(QStringLiteral("slot.A0005.registry"))->verdict, CheckVerdict::Ok);
    QCOMPARE(report.find(QStringLiteral("slot.A0012.local"))->verdict, CheckVerdict::Ok);
}

// Slots installed here that share a key. Whose values the key holds decides:
// the holder is fine, another slot with other values is named but never
// repaired (that would take the key from the holder), and slots whose installs
// leave the same values are repaired alike. 강남점 POS 2 (A0002) and 신촌점
// POS 01 (A0013, another brand) are on the Default key in the demo.
void TestInstallCheck::sharedKeyIsJudgedByItsValues_data()
{
    QTest::addColumn<QStringList>("hoPrep");
    QTest::addColumn<QString>("seed");      // whose values the Default key holds, "" none
    QTest::addColumn<QStringList>("items"); // registry items: slot, verdict (0 ok, 1 problem), repairable
    // bindA0001 binds A0001 to this computer with STATE 2, and unbindA0013 releases A0013. The
    // Default key then serves two POS of one store.
    const QString bindA0001 = QStringLiteral("UPDATE ECM_AUTH_CONFIRM SET STATE=2, OWNER_COMPUTER='%1' WHERE AUTHCONFIRM_IDX='A0001'")
                                  .arg(CommandWorld::kComputer);
    const QString unbindA0013 = QStringLiteral("UPDATE ECM_AUTH_CONFIRM SET OWNER_COMPUTER=NULL WHERE AUTHCONFIRM_IDX='A0013'");

    QTest::newRow("key holds 강남점 POS 2's values: 신촌점 named, not repaired")
        << QStringList() << "A0002" << QStringList{"A0002", "0", "-", "A0013", "1", "-"};
    QTest::newRow("key holds neither: nothing can be right for both")
        << QStringList() << "" << QStringList{"A0002", "1", "-", "A0013", "1", "-"};
    QTest::newRow("two POS of one store, the same values: repaired alike")
        << QStringList{bindA0001, unbindA0013} << "" << QStringList{"A0001", "1", "r", "A0002", "1", "r"};
}

void TestInstallCheck::sharedKeyIsJudgedByItsValues()
{
    QFETCH(QStringList, hoPrep);
    QFETCH(QString, seed);
    QFETCH(QStringList, items);
    for (const QString& sql : hoPrep) {
        QVERIFY(world().hoExec(sql));
    }
    QVERIFY(world().login());
    // The seed writes the chosen slot's head-office record into the Default key, so the key holds
    // exactly that slot's values before the check. An empty seed leaves the key as login left it.
    if (!seed.isEmpty()) {
        QList<THoSlot> found;
        QString error;
        THeadOfficeReader reader(world().ho().session());
        QVERIFY(reader.readSlots(CommandWorld::kComputer, {}, found, error));
        TKXRegEdit reg;
        reg.setREGKEY(kDefault);
        for (const THoSlot& s : found) {
            if (s.idx == seed) {
                QVERIFY(PosConfiguration::Write(reg, s.record));
            }
        }
    }
    TCheckReport report = world().check();
    // The items list holds triples of slot, verdict and repairable. The i + 2 bound stops at the
    // last complete triple.
    for (qsizetype i = 0; i + 2 < items.size(); i += 3) {
        const TCheckItem* item = report.find(QStringLiteral("slot.%1.registry").arg(items[i]));
        QVERIFY2(item, qPrintable(items[i]));
        QCOMPARE(int(item->verdict), items[i + 1] == QLatin1String("0") ? int(CheckVerdict::Ok) : int(CheckVerdict::Problem));
        QCOMPARE(item->repair >= 0, items[i + 2] == QLatin1String("r"));
        if (seed == QLatin1String("A0002") && items[i] == QLatin1String("A0013")) {
            QVERIFY2(item->summary.contains(QStringLiteral("A0002")), qPrintable(item->summary));
        }
        // Each offered repair is applied as its item is checked. The verdicts were already fixed
        // by this one report, so applying repairs in between does not change them.
        if (item->repair >= 0) {
            QVERIFY(CheckRepair::Apply(report.repairs[item->repair]).ok);
        }
    }
    // A second check runs only when some row is repairable, and every listed slot must then be Ok.
    if (items.contains(QStringLiteral("r"))) {
        report = world().check();
        for (qsizetype i = 0; i + 2 < items.size(); i += 3) {
            QCOMPARE(report.find(QStringLiteral("slot.%1.registry").arg(items[i]))->verdict, CheckVerdict::Ok);
        }
    }
}

// Each place disturbed by hand after a clean install: the item that names
// it, its verdict, and whether the view can put it right. A repair changes
// the local rows and the registry only; head office and the ERP database
// stay as they were, and the second check passes.
void TestInstallCheck::driftIsNamedAndRepaired_data()
{
    QTest::addColumn<Drift>("drift");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<bool>("repairable");

    // The verdict column is an int, so the enum is converted once here and compared as an int.
    const int problem = int(CheckVerdict::Problem);
    QTest::newRow("local rows missing") << Drift::LocalRowsMissing << "slot.A0001.local" << problem << true;
    QTest::newRow("local POS not in use") << Drift::LocalPosNotInUse << "slot.A0001.local" << problem << true;
    QTest::newRow("local rows in use for a released slot")
        << Drift::LocalRowsActiveForReleasedSlot << "slot.A0002.local" << problem << true;
    QTest::newRow("registry key missing") << Drift::RegistryKeyMissing << "slot.A0001.registry" << problem << true;
    QTest::newRow("registry value stale") << Drift::RegistryValueStale << "slot.A0001.registry" << problem << true;
    QTest::newRow("registry key of no slot left over") << Drift::RegistryKeyLeftOver << "registry.Kds" << problem << true;
    QTest::newRow("wrong division") << Drift::WrongDivision << "alias.division" << problem << false;
    QTest::newRow("alias missing") << Drift::AliasMissing << "alias.definition" << problem << false;
    QTest::newRow("alias defined twice") << Drift::AliasTwice << "alias.definition" << problem << false;
    QTest::newRow("alias at a missing file") << Drift::AliasAtMissingFile << "alias.target" << problem << false;
    QTest::newRow("head office down") << Drift::HeadOfficeDown << "ho.session" << problem << false;
}

void TestInstallCheck::driftIsNamedAndRepaired()
{
    QFETCH(Drift, drift);
    QFETCH(QString, item);
    QFETCH(int, verdict);
    QFETCH(bool, repairable);

    // Every drift starts from the same clean install, so only the disturbance below differs
    // between rows.
    QVERIFY(world().installClean());
    const QString s0001 = QStringLiteral("STORE_CD='S0001'");
    const QString pos01 = QStringLiteral("STORE_CD='S0001' AND POS_NO='01'");
    switch (drift) {
    case Drift::LocalRowsMissing:
        // Both local tables are emptied, so the repair has to add the store row as well as the POS
        // row.
        QVERIFY(world().localExec(QStringLiteral("DELETE FROM SS_MASTER")));
        QVERIFY(world().localExec(QStringLiteral("DELETE FROM CM_STORE")));
        break;
    case Drift::LocalPosNotInUse:
        QVERIFY(world().localExec(QStringLiteral("UPDATE SS_MASTER SET USE_YN='N' WHERE ") + pos01));
        break;
    case Drift::LocalRowsActiveForReleasedSlot:
        // A0002 (store S0001, POS 2) is released at head office; its POS row is
        // in use here, and the store row must stay: A0001 of the same store is installed.
        QVERIFY(world().localExec(
            QStringLiteral("INSERT INTO SS_MASTER (STORE_CD, POS_NO, USE_YN, SEND_YN) VALUES ('S0001', '2', 'Y', 'N')")));
        break;
    case Drift::RegistryKeyMissing:
        QCOMPARE(reg::eraseKey(kDefault.toStdString(), true), reg::Status::Ok);
        break;
    case Drift::RegistryValueStale:
        QCOMPARE(reg::writeString(kDefault.toStdString(), "SVR", hexValue(QStringLiteral("10.20.9.99"))), reg::Status::Ok);
        break;
    case Drift::RegistryKeyLeftOver:
        // The explicit length keeps the trailing NUL, which a plain "B001\0" literal would drop at
        // conversion.
        QCOMPARE(reg::writeString(kKds.toStdString(), "BC", std::string("B001\0", 5)), reg::Status::Ok);
        break;
    case Drift::WrongDivision:
        QVERIFY(world().localExec(QStringLiteral("UPDATE SYSTEM_OPTION_LIST SET DVC_NM='RETAIL' WHERE IDX=10025")));
        break;
    case Drift::AliasMissing:
        QVERIFY(world().removeAlias());
        break;
    case Drift::AliasTwice:
        QVERIFY(world().doubleAlias());
        break;
    case Drift::AliasAtMissingFile:
        // The path lies under a directory this test never creates, so the alias points at a file
        // that does not exist.
        QVERIFY(world().pointAliasAway(world().consoleDir() + QStringLiteral("/gone/TYRA_SVR.FDB")));
        break;
    case Drift::HeadOfficeDown:
        world().ho().stop();
        break;
    }

    // With head office stopped the snapshot cannot be taken. That row is not repairable and
    // returns before any comparison, so the empty string is never compared.
    const QString hoBefore = drift == Drift::HeadOfficeDown ? QString() : headOfficeSide();
    TCheckReport first;
    bool repaired = false;
    world().openView([&](TfmInstallCheck& view) {
        first = view.report();
        // Repair is pressed only when the button is enabled. Comparing repaired with repairable
        // then checks that the button is enabled exactly when the report offers a repair.
        if (view.BtnRepair->isEnabled()) {
            view.BtnRepair->click();
            repaired = true;
        }
    });
    const TCheckItem* named = first.find(item);
    QVERIFY2(named, qPrintable(verdicts(first)));
    QCOMPARE(int(named->verdict), verdict);
    QCOMPARE(first.exitCode(), 1);
    QCOMPARE(named->repair >= 0, repairable);
    QCOMPARE(repaired, repairable);
    if (!repairable) {
        // A drift with no repair leaves the report with no repairs at all, not just none for the
        // named item.
        QVERIFY2(first.repairs.isEmpty(), qPrintable(first.repairs.value(0).description));
        return;
    }
    // Asked first, then told what changed.
    const QStringList shown = TMessageBox::shownTexts();
    // Exactly two boxes appear: the confirmation and then the result.
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0].endsWith(QStringLiteral("수리하시겠습니까?")));
    QVERIFY2(shown[1].startsWith(QStringLiteral("수리 결과:\r완료")), qPrintable(shown[1]));

    const TCheckReport second = world().check();
    QVERIFY2(second.exitCode() == 0, qPrintable(verdicts(second)));
    // The repair must leave head office and the ERP rows as they were before it.
    QCOMPARE(headOfficeSide(), hoBefore);
    switch (drift) {
    case Drift::LocalRowsMissing:
    case Drift::LocalPosNotInUse:
        QCOMPARE(localFlags(QStringLiteral("CM_STORE"), s0001), QStringLiteral("YN"));
        QCOMPARE(localFlags(QStringLiteral("SS_MASTER"), pos01), QStringLiteral("YN"));
        break;
    case Drift::LocalRowsActiveForReleasedSlot:
        // The released slot's POS row is set to NN, while the store row stays YN because A0001 of
        // the same store is installed.
        QCOMPARE(localFlags(QStringLiteral("SS_MASTER"), QStringLiteral("STORE_CD='S0001' AND POS_NO='2'")),
                 QStringLiteral("NN"));
        QCOMPARE(localFlags(QStringLiteral("CM_STORE"), s0001), QStringLiteral("YN"));
        QCOMPARE(localFlags(QStringLiteral("SS_MASTER"), pos01), QStringLiteral("YN"));
        break;
    case Drift::RegistryKeyLeftOver:
        // Only the left-over Kds key is removed; the Default key of the installed slot stays.
        QVERIFY(!reg::keyExists(kKds.toStdString()));
        QVERIFY(reg::keyExists(kDefault.toStdString()));
        break;
    default: {
        std::string svr;
        QCOMPARE(reg::readString(kDefault.toStdString(), "SVR", svr), reg::Status::Ok);
        // For the missing key and the stale value alike, SVR ends up as head office's value in
        // encoded form.
        QCOMPARE(svr, hexValue(QStringLiteral("10.20.1.11")));
        break;
    }
    }
}

void TestInstallCheck::repairAsksFirstAndLogsWithoutSecrets()
{
    QVERIFY(world().installClean());
    QVERIFY(world().localExec(QStringLiteral("DELETE FROM SS_MASTER")));
    // Two drifts, the POS rows and one registry value, so the check offers two repairs.
    QCOMPARE(reg::writeString(kDefault.toStdString(), "SVRPD", hexValue(QStringLiteral("old-secret"))), reg::Status::Ok);
    const QString logPath = CheckRepair::LogPath(world().consoleDir());

    // Cancel: nothing changes, nothing is logged.
    TMessageBox::setNextAnswer(TMessageBox::Cancel);
    world().openView([](TfmInstallCheck& view) { view.BtnRepair->click(); });
    QVERIFY(!QFile::exists(logPath));
    QCOMPARE(world().check().repairs.size(), 2);

    // OK: both repairs, one log line each, appended.
    world().openView([](TfmInstallCheck& view) { view.BtnRepair->click(); });
    world().localExec(QStringLiteral("UPDATE SS_MASTER SET USE_YN='N'"));
    world().openView([](TfmInstallCheck& view) { view.BtnRepair->click(); });
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].contains(QStringLiteral("\tA0001\t수리\t로컬 행: SS_MASTER S0001/01 추가")), qPrintable(lines[0]));
    QVERIFY2(lines[1].contains(QStringLiteral("\tA0001\t수리\t레지스트리 키 Default에 POS 설정 기록 (바뀐 값: SVRPD)")),
             qPrintable(lines[1]));
    // A flag repair logs each flag's old and new value.
    QVERIFY2(lines[2].contains(QStringLiteral("SS_MASTER S0001/01 USE_YN N→Y, SEND_YN N→N")), qPrintable(lines[2]));
    // The log must hold neither the site secrets nor the replaced registry value.
    const QStringList hidden = secrets() << QStringLiteral("old-secret");
    for (const QString& secret : hidden) {
        QVERIFY2(!text.contains(secret), qPrintable(secret));
    }
    QCOMPARE(world().check().exitCode(), 0);
}

void TestInstallCheck::savedReportHoldsNoSecret()
{
    QVERIFY(world().installClean());
    QCOMPARE(reg::writeString(kDefault.toStdString(), "SVRUR", hexValue(QStringLiteral("olduser"))), reg::Status::Ok);
    const QString path = world().consoleDir() + QStringLiteral("/report.txt");
    // The supplied path answers the save dialog, so the report is written there without user
    // input.
    TReportFileDialog::setNextFile(path);
    TCheckReport shown;
    world().openView([&](TfmInstallCheck& view) {
        shown = view.report();
        view.BtnSaveReport->click();
    });
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes);
    // Decoding and re-encoding give back the same bytes only if the file is valid UTF-8.
    QCOMPARE(text.toUtf8(), bytes); // UTF-8 through and through
    // The saved file holds exactly the text of the report the view showed.
    QCOMPARE(text, shown.text());
    QVERIFY(text.contains(QStringLiteral("SVRUR = (계정 이름은 적지 않습니다)  다름")));
    const QStringList hidden = secrets() << QStringLiteral("olduser");
    for (const QString& secret : hidden) {
        QVERIFY2(!secret.isEmpty() && !text.contains(secret), qPrintable(secret));
    }
    // The confirmation names the saved path after a '\r'.
    QCOMPARE(TMessageBox::shownTexts().last(), QStringLiteral("보고서를 저장하였습니다.\r") + path);
}

QTEST_MAIN(TestInstallCheck)
#include "tst_installcheck.moc"
