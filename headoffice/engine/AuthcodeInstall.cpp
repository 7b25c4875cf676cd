// AUTHCODE_INSTALL2: head office's record of an installation command.
//
// A command is accepted only when it fits the slot's state as head office has
// it now; it is then written to the history, the slot moves on and is bound to
// the computer (install, reinstall) or released (remove, re-remove, return).
//
//   state 1 awaiting install   --5 install-->      2 installed      (binds)
//   state 2 installed          --6 remove-->       3 removed        (releases)
//   state 3 removed            --7 reinstall-->    4 reinstalled    (binds)
//   state 4 reinstalled        --8 re-remove-->    3 removed        (releases)
//   state 9 return pending     --9 return-->       9                (releases)
//
// The installer's vendor, or a vendor below it in the vendor tree, must sell
// or manage the slot's store: the same stores the record list shows them.

#include "headoffice/engine/Procedures.h"

namespace headoffice {

namespace {

// One allowed move: a command accepted in state leads to next, and bind says whether the owner
// computer is set to the caller's (true) or cleared.
struct Transition
{
    int state;
    int command;
    int next;
    bool bind;
};

// Searched by the (state, command) pair; a pair not listed, such as state 2 with command 5, is
// refused as WrongCommand.
constexpr Transition kTransitions[] = {
    {1, 5, 2, true}, {2, 6, 3, false}, {3, 7, 4, true}, {4, 8, 3, false}, {9, 9, 9, false},
};

// Refusal codes (ARG_RETURN); 1 is acceptance.
enum Refusal {
    WrongCommand = 2,
    UnknownEmployee = 3,
    VersionNotAllowed = 4,
    NoComputer = 5,
    NoSlot = 6,
    StateChanged = 7,
    OtherComputer = 8,
    OutsideVendorTree = 9,
};

// Accepts text that parses as a whole-number double, so "5", " 5 " and "5.0" give 5, while "5.5",
// empty or null values fail.
bool toInt(const QVariant& v, int& out)
{
    if (v.isNull())
        return false;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || d != double(int(d)))
        return false;
    out = int(d);
    return true;
}

// The checks run in a fixed order and the first failure answers: command, employee, version,
// computer name, slot, vendor tree, state, owner. Only after all of them pass is the slot updated
// and the history row written.
void body(EngineCore& core, const QMap<QString, QVariant>& in, QMap<QString, QVariant>& out)
{
    auto answer = [&](int code, const QString& msg) {
        out.insert(QStringLiteral("ARG_RETURN"), qlonglong(code));
        out.insert(QStringLiteral("ARG_RETURN_MSG"), msg);
    };
    const QString slot = in.value(QStringLiteral("ARG_AUTHCONFIRM_IDX")).toString();
    const QString employee = in.value(QStringLiteral("ARG_EMPLOYEE_IDX")).toString();
    const QString store = in.value(QStringLiteral("ARG_AUTH_STORE_IDX")).toString();
    const QString computer = in.value(QStringLiteral("ARG_OWNER_COMPUTER_OLD")).toString().trimmed();
    const QString version = in.value(QStringLiteral("ARG_VERSION")).toString();
    int state = 0;
    int command = 0;
    const Transition* tr = nullptr;
    if (toInt(in.value(QStringLiteral("ARG_STATE")), state) && toInt(in.value(QStringLiteral("ARG_COMMAND")), command))
        for (const Transition& t : kTransitions)
            if (t.state == state && t.command == command)
                tr = &t;
    if (!tr)
        return answer(WrongCommand, QStringLiteral("설치상태(%1)에서는 요청한 작업(%2)을 할 수 없습니다.")
                                        .arg(in.value(QStringLiteral("ARG_STATE")).toString(),
                                             in.value(QStringLiteral("ARG_COMMAND")).toString()));

    const auto emp = core.query(QStringLiteral("SELECT EMPLOYEE_USE FROM main.ECM_EMPLOYEE WHERE EMPLOYEE_IDX=?"), {employee});
    // A missing employee row and an EMPLOYEE_USE other than 'Y' both give UnknownEmployee.
    if (emp.isEmpty() || emp.first().first().toString() != QLatin1String("Y"))
        return answer(UnknownEmployee, QStringLiteral("등록되지 않았거나 사용이 중지된 담당자입니다."));

    const auto allowed = core.query(QStringLiteral("SELECT COUNT(*) FROM main.EDM_LOGIN_MANAGER "
                                                   "WHERE LOGIN_TYPE=9 AND APP_VERSION=? AND LOGIN_ALLOW='Y'"),
                                    {version});
    // COUNT(*) returns exactly one row, so first() always has a value here.
    if (allowed.first().first().toLongLong() == 0)
        return answer(VersionNotAllowed, QStringLiteral("%1 버젼은 사용할 수 없습니다.").arg(version));

    // The name was trimmed above, so a name of only spaces counts as missing.
    if (computer.isEmpty())
        return answer(NoComputer, QStringLiteral("컴퓨터 이름이 없습니다."));

    // The slot is looked up by index and store together; a slot under another store gives NoSlot.
    const auto rows = core.query(QStringLiteral("SELECT STATE, OWNER_COMPUTER FROM main.ECM_AUTH_CONFIRM "
                                                "WHERE AUTHCONFIRM_IDX=? AND AUTH_STORE_IDX=?"),
                                 {slot, store});
    if (rows.isEmpty())
        return answer(NoSlot, QStringLiteral("설치 정보를 찾을 수 없습니다."));
    // The vendor tree from the installer's vendor down; UNION stops at a loop.
    const auto served = core.query(
        QStringLiteral("WITH RECURSIVE TREE(V) AS (SELECT VENDOR_IDX FROM main.ECM_EMPLOYEE WHERE EMPLOYEE_IDX=? "
                       "UNION SELECT L.VENDOR_SUB FROM main.EDM_VENDOR_LINK L, TREE WHERE L.VENDOR_MASTER=TREE.V "
                       "AND L.VENDOR_SUB IS NOT NULL) "
                       "SELECT COUNT(*) FROM main.ECM_STORE_INFO WHERE STORE_IDX=? "
                       "AND (VENDOR_IDX IN (SELECT V FROM TREE) OR MNG_VENDOR_IDX IN (SELECT V FROM TREE))"),
        {employee, store});
    if (served.first().first().toLongLong() == 0)
        return answer(OutsideVendorTree, QStringLiteral("담당 업체에서 설치할 수 없는 매장입니다."));
    const int current = rows.first().at(0).toInt();
    const QString owner = rows.first().at(1).toString();
    // The state is compared with the one the caller saw. If another install moved it, StateChanged
    // asks for a refresh instead of applying the command to a state the caller never saw.
    if (current != state)
        return answer(StateChanged, QStringLiteral("설치상태가 변경되었습니다. 목록을 갱신한 뒤 다시 시도해주십시오."));
    // An unowned slot accepts any computer; an owned one only the same name, compared exactly with
    // the caller's trimmed name.
    if (!owner.isEmpty() && owner != computer)
        return answer(OtherComputer, QStringLiteral("다른 컴퓨터(%1)에 설치된 POS입니다.").arg(owner));

    const QString now = dateText(core.now);
    // Release commands store NULL as the owner.
    const QVariant newOwner = tr->bind ? QVariant(computer) : QVariant();
    // STATE=? repeats the state check inside the update. If the state changed between the read
    // above and here, no row matches and the answer is StateChanged, not a second move.
    const qint64 changed = core.exec(QStringLiteral("UPDATE main.ECM_AUTH_CONFIRM SET STATE=?, OWNER_COMPUTER=?, "
                                                    "EMPLOYEE_IDX=?, UPDATE_DATE=? WHERE AUTHCONFIRM_IDX=? AND STATE=?"),
                                     {tr->next, newOwner, employee, now, slot, state});
    if (changed != 1)
        return answer(StateChanged, QStringLiteral("설치상태가 변경되었습니다. 목록을 갱신한 뒤 다시 시도해주십시오."));
    // The history key is the next AUTH_HISTORY sequence value, zero-padded to twelve digits: 42
    // becomes 000000000042.
    const QString historyIdx =
        QString::number(core.nextSequence(QStringLiteral("I"), QStringLiteral("AUTH_HISTORY"))).rightJustified(12, QLatin1Char('0'));
    // An empty old owner is written as NULL, matching the NULL a release writes as the new owner.
    core.exec(QStringLiteral("INSERT INTO main.ECM_AUTH_HISTORY (HISTORY_IDX, AUTHCONFIRM_IDX, AUTH_STORE_IDX, "
                             "EMPLOYEE_IDX, COMMAND, STATE_BEFORE, STATE_AFTER, OWNER_COMPUTER_BEFORE, "
                             "OWNER_COMPUTER_AFTER, COMPUTER_NAME, APP_VERSION, CREATE_DATE) "
                             "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
              {historyIdx, slot, store, employee, command, state, tr->next, owner.isEmpty() ? QVariant() : QVariant(owner),
               newOwner, computer, version, now});
    answer(1, QStringLiteral("정상 처리되었습니다."));
}

} // namespace

// Describes the procedure to the engine: seven inputs in this order, then ARG_RETURN and
// ARG_RETURN_MSG flagged true, which are the two values body() writes.
Procedure authcodeInstall2()
{
    Procedure p;
    p.name = QStringLiteral("AUTHCODE_INSTALL2");
    for (const char* n : {"ARG_AUTHCONFIRM_IDX", "ARG_STATE", "ARG_EMPLOYEE_IDX", "ARG_AUTH_STORE_IDX",
                          "ARG_OWNER_COMPUTER_OLD", "ARG_COMMAND", "ARG_VERSION"})
        p.params << ProcParam{QLatin1String(n), false};
    p.params << ProcParam{QStringLiteral("ARG_RETURN"), true} << ProcParam{QStringLiteral("ARG_RETURN_MSG"), true};
    p.body = body;
    return p;
}

} // namespace headoffice
