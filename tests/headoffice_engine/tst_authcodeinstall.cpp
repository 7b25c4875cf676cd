// AUTHCODE_INSTALL2: the state machine, its refusals, and its place in the
// command's transaction together with the statements over a link.

#include "ConsoleStatements.h"
#include "EngineTestSupport.h"

#include "headoffice/schema/DemoWorld.h"

#include <QTemporaryDir>
#include <QTest>

using namespace headoffice;
using namespace consolesql;

namespace {

// One call of AUTHCODE_INSTALL2. Test rows fill it with brace lists, so the field order must match
// them and the order in binds(). version has a default, so most rows can leave it out.
struct Call
{
    QString slot;
    // The state the caller believes the slot has; the "state changed meanwhile" row expects return
    // 7 when it differs.
    int state = 0;
    QString employee;
    QString store;
    QString computer;
    int command = 0;
    QString version = QStringLiteral("23.6.1.24");
};

QList<Bind> binds(const Call& c)
{
    // Each field goes to the block's bind of the same name; the last two have no value and true as
    // third member, and their values come back in ExecResult::outBinds.
    return {Bind{QStringLiteral("ARG_AUTHCONFIRM_IDX"), c.slot},
            Bind{QStringLiteral("ARG_STATE"), c.state},
            Bind{QStringLiteral("ARG_EMPLOYEE_IDX"), c.employee},
            Bind{QStringLiteral("ARG_AUTH_STORE_IDX"), c.store},
            Bind{QStringLiteral("ARG_OWNER_COMPUTER_OLD"), c.computer},
            Bind{QStringLiteral("ARG_COMMAND"), c.command},
            Bind{QStringLiteral("ARG_VERSION"), c.version},
            Bind{QStringLiteral("ARG_RETURN"), QVariant(), true},
            Bind{QStringLiteral("ARG_RETURN_MSG"), QVariant(), true}};
}

QVariant out(const ExecResult& r, const char* name)
{
    // A linear search by name; a missing bind yields an invalid QVariant, which reads as 0 through
    // toInt.
    for (const Bind& b : r.outBinds)
        if (b.name == QLatin1String(name))
            return b.value;
    return QVariant();
}

} // namespace

// Registering Call lets QTest use it as a data column.
Q_DECLARE_METATYPE(Call)

class TestAuthcodeInstall : public QObject
{
    Q_OBJECT

private:
    // A single directory for the whole test object; init writes the demo world into it before each
    // test function and each data row, and the expected states below assume the world's initial
    // data.
    QTemporaryDir m_dir;
    StoreConfig m_config;

    QString slotState(Session& s, const QString& slot)
    {
        // The text is "STATE|OWNER|EMPLOYEE", with '-' for no owner; value(0) gives an empty
        // string when the slot does not exist, which the "no such slot" row expects.
        return rowTexts(s.execute(QStringLiteral("SELECT STATE, NVL(OWNER_COMPUTER,'-'), EMPLOYEE_IDX FROM ECM_AUTH_CONFIRM "
                                                 "WHERE AUTHCONFIRM_IDX=:S"),
                                  {Bind{QStringLiteral("S"), slot}}))
            .value(0);
    }
    int historyRows(Session& s)
    {
        return s.execute(QStringLiteral("SELECT COUNT(*) FROM ECM_AUTH_HISTORY")).rows.first().first().toInt();
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_config = createDemoWorld(m_dir.path(), QStringLiteral("DEMO-POS"));
    }

    void commands_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("ret");
        QTest::addColumn<QString>("after");  // STATE|OWNER|EMPLOYEE of the slot afterwards

        // Success rows: command 5 moves state 1 to 2 and binds the computer, 6 moves 2 to 3 and
        // releases it, 7 moves 3 to 4 and binds again, 8 moves 4 to 3, and 9 gives 9 with no
        // owner.
        QTest::newRow("install binds") << Call{"A0001", 1, "E0001", "S0001", "DEMO-POS", 5} << 1 << "2|DEMO-POS|E0001";
        QTest::newRow("remove releases") << Call{"A0002", 2, "E0002", "S0001", "DEMO-POS", 6} << 1 << "3|-|E0002";
        QTest::newRow("reinstall binds") << Call{"A0003", 3, "E0002", "S0001", "DEMO-POS", 7} << 1 << "4|DEMO-POS|E0002";
        // Slot A0004 is owned by COUNTER-2 and names that same computer, so command 8 is allowed.
        QTest::newRow("re-remove on its own computer") << Call{"A0004", 4, "E0002", "S0001", "COUNTER-2", 8} << 1 << "3|-|E0002";
        QTest::newRow("return-removal releases") << Call{"A0005", 9, "E0002", "S0001", "DEMO-POS", 9} << 1 << "9|-|E0002";

        // Refusal rows: codes 2 to 9 each leave the slot as the demo world has it and add no
        // history row.
        QTest::newRow("command does not fit the state") << Call{"A0001", 1, "E0001", "S0001", "DEMO-POS", 6} << 2 << "1|-|E0002";
        QTest::newRow("unknown employee") << Call{"A0001", 1, "E9999", "S0001", "DEMO-POS", 5} << 3 << "1|-|E0002";
        QTest::newRow("inactive employee") << Call{"A0001", 1, "E0004", "S0001", "DEMO-POS", 5} << 3 << "1|-|E0002";
        QTest::newRow("version may not log in") << Call{"A0001", 1, "E0001", "S0001", "DEMO-POS", 5, "23.6.1.23"} << 4
                                                << "1|-|E0002";
        // A computer name of only spaces is refused with 5, like an empty one.
        QTest::newRow("no computer name") << Call{"A0001", 1, "E0001", "S0001", "  ", 5} << 5 << "1|-|E0002";
        QTest::newRow("no such slot") << Call{"A9999", 1, "E0001", "S0001", "DEMO-POS", 5} << 6 << "";
        QTest::newRow("slot of another store") << Call{"A0001", 1, "E0001", "S0002", "DEMO-POS", 5} << 6 << "1|-|E0002";
        QTest::newRow("state changed meanwhile") << Call{"A0003", 2, "E0001", "S0001", "DEMO-POS", 6} << 7 << "3|-|E0001";
        QTest::newRow("bound to another computer") << Call{"A0004", 4, "E0001", "S0001", "DEMO-POS", 8} << 8
                                                   << "4|COUNTER-2|E0001";

        // The installer's vendor tree must sell or manage the store.
        QTest::newRow("sister branch's installer") << Call{"A0001", 1, "E0003", "S0001", "DEMO-POS", 5} << 9 << "1|-|E0002";
        QTest::newRow("installer of a branch below the sister")
            << Call{"A0001", 1, "E0009", "S0001", "DEMO-POS", 5} << 9 << "1|-|E0002";
        QTest::newRow("installer of a sibling branch") << Call{"A0011", 1, "E0002", "S0004", "DEMO-POS", 5} << 9 << "1|-|E0001";
        QTest::newRow("store managed from the installer's tree")
            << Call{"A0011", 1, "E0003", "S0004", "DEMO-POS", 5} << 1 << "2|DEMO-POS|E0003";
        QTest::newRow("store sold deep below the installer") << Call{"A0017", 1, "E0001", "S0009", "DEMO-POS", 5} << 1
                                                            << "2|DEMO-POS|E0001";
    }

    void commands()
    {
        QFETCH(Call, call);
        QFETCH(int, ret);
        QFETCH(QString, after);
        Session s(m_config);
        const int historyBefore = historyRows(s);
        // One session runs the block, the slot query and the history count, so the checks see the
        // call's own changes.
        const ExecResult r = s.execute(authcodeInstallBlock(), binds(call));
        QCOMPARE(out(r, "ARG_RETURN").toInt(), ret);
        const QString msg = out(r, "ARG_RETURN_MSG").toString();
        QVERIFY(!msg.isEmpty());
        // Every refusal message must contain at least one Hangul syllable.
        if (ret != 1)
            QVERIFY2(msg.contains(QRegularExpression(QStringLiteral("[가-힣]"))), qPrintable(msg));
        QCOMPARE(slotState(s, call.slot), after);
        // Exactly one history row is added on success, and none on refusal.
        QCOMPARE(historyRows(s), historyBefore + (ret == 1 ? 1 : 0));
        if (ret == 1) {
            const QStringList h = rowTexts(s.execute(QStringLiteral(
                "SELECT AUTHCONFIRM_IDX, COMMAND, STATE_BEFORE, STATE_AFTER, COMPUTER_NAME, APP_VERSION FROM ECM_AUTH_HISTORY")));
            QCOMPARE(h.last(), QStringLiteral("%1|%2|%3|%4|%5|23.6.1.24")
                                   .arg(call.slot).arg(call.command).arg(call.state).arg(after.section(QLatin1Char('|'), 0, 0), call.computer));
        }
    }

    // The whole life of a slot, and a command repeated on a stale list.
    void slotLifeCycle()
    {
        Session s(m_config);
        // Pairs of (state, command) walk the slot 1→2→3→4→3→4, so it ends in state 4; repeating
        // the last step with the stale state 3 must then be refused with 7.
        const QList<QPair<int, int>> steps = {{1, 5}, {2, 6}, {3, 7}, {4, 8}, {3, 7}};
        for (const auto& [state, command] : steps) {
            const ExecResult r = s.execute(authcodeInstallBlock(), binds(Call{"A0006", state, "E0008", "S0002", "DEMO-POS", command}));
            QCOMPARE(out(r, "ARG_RETURN").toInt(), 1);
        }
        QCOMPARE(slotState(s, QStringLiteral("A0006")), QStringLiteral("4|DEMO-POS|E0008"));
        const ExecResult again = s.execute(authcodeInstallBlock(), binds(Call{"A0006", 3, "E0008", "S0002", "DEMO-POS", 7}));
        QCOMPARE(out(again, "ARG_RETURN").toInt(), 7);
    }

    // The console's command: procedure and ERP statements in one transaction;
    // a failure after the call rolls both back, and the record list shows the old state.
    void rollbackUndoesCallAndLinkStatements()
    {
        Session s(m_config);
        // begin opens one transaction, so the procedure call and the ERP insert over the link are
        // rolled back together.
        s.begin();
        const ExecResult r = s.execute(authcodeInstallBlock(), binds(Call{"A0011", 1, "E0001", "S0004", "DEMO-POS", 5}));
        QCOMPARE(out(r, "ARG_RETURN").toInt(), 1);
        // Sixteen values, in the column order of erpStoreInsert.
        s.execute(erpStoreInsert(QStringLiteral("ERP_SEOUL"),
                                 {"S0004", "S0004", "Pizza House 종로점", "이피자", "1018545678", "", "", "03154", "", "", "",
                                  "pw", "", "Y", "Y", "VAN004"}));
        QCOMPARE(slotState(s, QStringLiteral("A0011")), QStringLiteral("2|DEMO-POS|E0001"));
        s.rollback();
        // After the rollback the slot is back in state 1 with no owner, the ERP store row is gone
        // and no history row remains.
        QCOMPARE(slotState(s, QStringLiteral("A0011")), QStringLiteral("1|-|E0001"));
        QCOMPARE(s.execute(erpStoreCount(QStringLiteral("ERP_SEOUL"), QStringLiteral("S0004"))).rows.first().first().toInt(), 0);
        QCOMPARE(historyRows(s), 0);

        // stateIndex 1 with code "2" limits the list to state 2; the filter's default view and
        // computer DEMO-POS match the owner that the committed install writes, so A0011 must
        // appear.
        RecordFilter f;
        f.vendorIdx = QStringLiteral("V0100");
        f.stateIndex = 1;
        f.stateCode = QStringLiteral("2");
        s.begin();
        s.execute(authcodeInstallBlock(), binds(Call{"A0011", 1, "E0001", "S0004", "DEMO-POS", 5}));
        s.commit();
        QVERIFY(columnTexts(s.execute(recordQuery(f)), QStringLiteral("AUTHCONFIRM_IDX")).contains(QStringLiteral("A0011")));
    }

    void blockArguments_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<int>("code");
        // The seven in arguments as named literals, shared by the rows that add or drop arguments.
        const QString all = QStringLiteral("ARG_AUTHCONFIRM_IDX => 'A0001', ARG_STATE => 1, ARG_EMPLOYEE_IDX => 'E0001', "
                                           "ARG_AUTH_STORE_IDX => 'S0001', ARG_OWNER_COMPUTER_OLD => 'DEMO-POS', "
                                           "ARG_COMMAND => 5, ARG_VERSION => '23.6.1.24'");
        // Code 0 means the block ran without an error; every malformed block below must fail with
        // the same code, 6550.
        QTest::newRow("literals and out binds") << "BEGIN AUTHCODE_INSTALL2(" + all + ", ARG_RETURN => :R, ARG_RETURN_MSG => :M); END;" << 0;
        QTest::newRow("positional") << "BEGIN AUTHCODE_INSTALL2('A0001', 1, 'E0001', 'S0001', 'DEMO-POS', 5, '23.6.1.24', :R, :M); END;" << 0;
        QTest::newRow("missing argument") << "BEGIN AUTHCODE_INSTALL2(ARG_STATE => 1, ARG_RETURN => :R, ARG_RETURN_MSG => :M); END;" << 6550;
        QTest::newRow("unknown argument") << "BEGIN AUTHCODE_INSTALL2(" + all + ", ARG_X => 1, ARG_RETURN => :R, ARG_RETURN_MSG => :M); END;" << 6550;
        QTest::newRow("out argument not a bind") << "BEGIN AUTHCODE_INSTALL2(" + all + ", ARG_RETURN => 1, ARG_RETURN_MSG => :M); END;" << 6550;
        QTest::newRow("no end") << "BEGIN AUTHCODE_INSTALL2(" + all + ", ARG_RETURN => :R, ARG_RETURN_MSG => :M);" << 6550;
    }

    void blockArguments()
    {
        QFETCH(QString, block);
        QFETCH(int, code);
        Session s(m_config);
        QList<Bind> b;
        // Out binds are supplied only for the placeholders the block contains.
        if (block.contains(QLatin1String(":R")))
            b << Bind{QStringLiteral("R"), QVariant(), true};
        if (block.contains(QLatin1String(":M")))
            b << Bind{QStringLiteral("M"), QVariant(), true};
        QCOMPARE(oraCode(s, block, b), code);
        if (code == 0) {
            // The first run has already changed A0001, so a successful block is run again on slot
            // A0006 of store S0002, which is still in state 1, to read the outputs.
            const ExecResult r = s.execute(block.replace(QLatin1String("'A0001'"), QLatin1String("'A0006'"))
                                               .replace(QLatin1String("'S0001'"), QLatin1String("'S0002'")),
                                           b);
            QCOMPARE(out(r, "R").toInt(), 1);
            // The success message is compared in full.
            QCOMPARE(out(r, "M").toString(), QStringLiteral("정상 처리되었습니다."));
        }
    }
};

QTEST_GUILESS_MAIN(TestAuthcodeInstall)
#include "tst_authcodeinstall.moc"
