/*
 * Parses an anonymous PL/SQL block of procedure calls from its tokens and runs the calls against
 * the procedures in findProcedure's table. The parser turns "BEGIN call; ... END [label];" into a
 * list of Calls, each with positional or named Args. runPlsqlBlock then checks every call against
 * its procedure's parameters and binds before any call runs. After that, the bodies run in order
 * inside one writing statement, and their out values come back as out binds.
 */
#include "headoffice/engine/Procedures.h"

#include "headoffice/engine/SqlTokens.h"

namespace headoffice {

namespace {

using sql::TokKind;
using sql::Token;

// Every parse and call error is ORA-06550 wrapping a PLS message; the column is the token's offset
// plus one, or 1 when there is no token (input ran out).
OraError plsError(const Token* at, const QString& pls)
{
    return OraError{6550, QStringLiteral("line 1, column %1:\n%2").arg(at ? at->pos + 1 : 1).arg(pls)};
}

OraError encountered(const QList<Token>& t, int i)
{
    // Past the last token the symbol is reported as "end-of-file", as Oracle does.
    const QString sym = i < t.size() ? t[i].text : QStringLiteral("end-of-file");
    return plsError(i < t.size() ? &t[i] : nullptr,
                    QStringLiteral("PLS-00103: Encountered the symbol \"%1\" when expecting one of the following").arg(sym));
}

struct Arg
{
    QString name;  // empty for a positional argument
    bool isBind = false;
    QString bind;
    QVariant value;
    int tok = 0;
};

struct Call
{
    QString proc;
    int tok = 0;
    QList<Arg> args;
};

// Only a bare BEGIN is accepted, so a DECLARE section fails here. "NULL;" statements are skipped
// and give no Call.
QList<Call> parse(const QList<Token>& t)
{
    int i = 0;
    if (t.isEmpty() || !t[0].isWord("BEGIN"))
        throw plsError(t.isEmpty() ? nullptr : &t[0], QStringLiteral("PLS-00103: declarations are not supported here"));
    ++i;
    QList<Call> calls;
    for (;;) {
        if (i >= t.size())
            throw encountered(t, i);
        if (t[i].isWord("END"))
            break;
        if (t[i].isWord("NULL")) {
            if (i + 1 >= t.size() || !t[i + 1].isOp(";"))
                throw encountered(t, i + 1);
            i += 2;
            continue;
        }
        if (t[i].kind != TokKind::Word)
            throw encountered(t, i);
        Call c;
        c.proc = t[i].upper;
        c.tok = i;
        ++i;
        // For A.B.C only the last word C is kept as the procedure name.
        while (i + 1 < t.size() && t[i].isOp(".") && t[i + 1].kind == TokKind::Word) {
            c.proc = t[i + 1].upper;  // a schema or package prefix names the same procedure here
            i += 2;
        }
        if (i < t.size() && t[i].isOp("(")) {
            ++i;
            for (;;) {
                // "()" with nothing inside is an empty argument list. A ")" after a comma falls
                // through and fails as an unexpected symbol.
                if (i < t.size() && t[i].isOp(")") && c.args.isEmpty()) {
                    ++i;
                    break;
                }
                Arg a;
                a.tok = i;
                // "NAME =>" makes the argument named; the name is kept upper-cased for matching
                // against parameter names.
                if (i + 1 < t.size() && t[i].kind == TokKind::Word && t[i + 1].isOp("=>")) {
                    a.name = t[i].upper;
                    i += 2;
                }
                if (i >= t.size())
                    throw encountered(t, i);
                const Token& v = t[i];
                if (v.kind == TokKind::Bind) {
                    a.isBind = true;
                    a.bind = v.text;
                    ++i;
                } else if (v.kind == TokKind::String) {
                    const QString s = sql::unquote(v.text);
                    // An empty string literal becomes NULL, as Oracle treats ''.
                    a.value = s.isEmpty() ? QVariant() : QVariant(s);
                    ++i;
                } else if (v.kind == TokKind::Number) {
                    // Digits with a dot become a double; otherwise they become a 64-bit integer.
                    a.value = v.text.contains(QLatin1Char('.')) ? QVariant(v.text.toDouble()) : QVariant(v.text.toLongLong());
                    ++i;
                } else if (v.isOp("-") && i + 1 < t.size() && t[i + 1].kind == TokKind::Number) {
                    // A minus before a number always gives a double: -3 becomes -3.0.
                    a.value = -t[i + 1].text.toDouble();
                    i += 2;
                } else if (v.isWord("NULL")) {
                    ++i;
                } else {
                    throw encountered(t, i);
                }
                c.args << a;
                if (i < t.size() && t[i].isOp(",")) {
                    ++i;
                    continue;
                }
                if (i < t.size() && t[i].isOp(")")) {
                    ++i;
                    break;
                }
                throw encountered(t, i);
            }
        }
        if (i >= t.size() || !t[i].isOp(";"))
            throw encountered(t, i);
        ++i;
        calls << c;
    }
    // Steps over END, then over one optional word taken as the block's label.
    ++i;  // END
    if (i < t.size() && t[i].kind == TokKind::Word)
        ++i;  // optional label
    if (i >= t.size() || !t[i].isOp(";"))
        throw encountered(t, i);
    // Any token after the final ';' is refused.
    if (i + 1 < t.size())
        throw encountered(t, i + 1);
    return calls;
}

} // namespace

ExecResult runPlsqlBlock(EngineCore& core, const QList<Token>& tokens, const QList<Bind>& binds)
{
    const QList<Call> calls = parse(tokens);
    // Binds are found by their upper-cased name; the first match wins.
    auto bindValue = [&](const QString& name) -> const Bind* {
        for (const Bind& b : binds)
            if (sql::asciiUpper(b.name) == name)
                return &b;
        return nullptr;
    };
    // Check every call against its procedure before anything runs.
    struct Prepared
    {
        const Procedure* proc;
        QMap<QString, QVariant> in;
        QMap<QString, QString> outBind;  // parameter -> bind name
    };
    QList<Prepared> prepared;
    QSet<QString> usedBinds;
    for (const Call& c : calls) {
        const Procedure* p = findProcedure(c.proc);
        if (!p)
            throw plsError(&tokens[c.tok], QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(c.proc));
        const OraError wrongArgs = plsError(
            &tokens[c.tok], QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(c.proc));
        Prepared pr{p, {}, {}};
        QSet<QString> given;
        for (int k = 0; k < c.args.size(); ++k) {
            const Arg& a = c.args[k];
            int index = -1;
            if (a.name.isEmpty()) {
                // A positional argument that directly follows a named one is refused.
                if (!given.isEmpty() && k > 0 && !c.args[k - 1].name.isEmpty())
                    throw wrongArgs;  // positional after named
                index = k;
            } else {
                for (int j = 0; j < p->params.size(); ++j)
                    if (p->params[j].name == a.name)
                        index = j;
            }
            // A positional index past the parameter list means too many arguments; a parameter
            // given twice is also refused.
            if (index < 0 || index >= p->params.size() || given.contains(p->params[index].name))
                throw wrongArgs;
            const ProcParam& param = p->params[index];
            given.insert(param.name);
            // An OUT parameter must be given a bind, which later receives the value; it never
            // reads the bind's input value.
            if (param.out) {
                if (!a.isBind)
                    throw plsError(&tokens[a.tok], QStringLiteral("PLS-00363: expression cannot be used as an assignment target"));
                pr.outBind.insert(param.name, a.bind);
                usedBinds.insert(a.bind);
                continue;
            }
            if (a.isBind) {
                const Bind* b = bindValue(a.bind);
                if (!b)
                    throw OraError{1008, QStringLiteral("not all variables bound")};
                usedBinds.insert(a.bind);
                QVariant v = b->value;
                // An empty string bound as input reaches the procedure as NULL.
                if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
                    v = QVariant();
                pr.in.insert(param.name, v);
            } else {
                pr.in.insert(param.name, a.value);
            }
        }
        // Parameters have no defaults: each one must be given.
        if (given.size() != p->params.size())
            throw wrongArgs;
        prepared << pr;
    }
    // Every supplied bind must be used by some argument, or the block fails with ORA-01036.
    for (const Bind& b : binds)
        if (!usedBinds.contains(sql::asciiUpper(b.name)))
            throw OraError{1036, QStringLiteral("illegal variable name/number")};

    // All calls share one writing statement; a call that throws ends the block without the out
    // values of any call.
    return core.runStatement(EngineCore::Mode::Write, [&] {
        ExecResult result;
        for (const Prepared& pr : prepared) {
            QMap<QString, QVariant> out;
            pr.proc->body(core, pr.in, out);
            for (auto it = pr.outBind.cbegin(); it != pr.outBind.cend(); ++it)
                result.outBinds << Bind{it.value(), out.value(it.key()), true};
        }
        // The block reports one row affected, whatever its calls did.
        result.rowsAffected = 1;
        return result;
    });
}

const Procedure* findProcedure(const QString& upperName)
{
    // Built on first use and kept for the process, so the returned pointers stay valid.
    static const QList<Procedure> procs = {authcodeInstall2()};
    for (const Procedure& p : procs)
        if (p.name == upperName)
            return &p;
    return nullptr;
}

} // namespace headoffice
