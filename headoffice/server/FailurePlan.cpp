/*
 * Turns failure-plan tokens into a FailureRules value and decides, for each statement a connection
 * sends, whether to run, drop, stall or fail it. FailureRules::apply edits a copy and keeps it
 * only when every token is valid, so one bad token leaves the rules as they were. FailurePlan
 * guards one FailureRules with a mutex: rules() hands out a copy, so a connection thread acts on a
 * consistent set without holding the lock, and apply() changes the set under the same lock.
 */
#include "headoffice/server/FailurePlan.h"

#include <QMutexLocker>

namespace headoffice {

namespace {

// An empty pattern means the rule is off; without this check an empty expression would match every
// statement.
bool matches(const QRegularExpression& re, const QString& sql)
{
    return !re.pattern().isEmpty() && re.match(sql).hasMatch();
}

bool setPattern(QRegularExpression* re, const QString& pattern, QString* error)
{
    // An empty pattern is accepted and turns the rule off; on an invalid one *re keeps its old
    // value and *error must not be null.
    QRegularExpression candidate(pattern, QRegularExpression::CaseInsensitiveOption);
    if (!pattern.isEmpty() && !candidate.isValid()) {
        *error = QStringLiteral("bad pattern \"%1\": %2").arg(pattern, candidate.errorString());
        return false;
    }
    *re = candidate;
    return true;
}

} // namespace

FailureRules::Action FailureRules::actionFor(int statementNo, const QString& sql) const
{
    // The order of the checks sets precedence: drop before stall before fail, so a statement
    // matching both stall-on and fail-on stalls. dropAt 0 is off.
    if ((dropAt > 0 && statementNo == dropAt) || matches(dropOn, sql)) {
        return Action::Drop;
    }
    if (matches(stallOn, sql)) {
        return Action::Stall;
    }
    if (matches(failOn, sql)) {
        return Action::Fail;
    }
    return Action::Run;
}

bool FailureRules::apply(const QStringList& tokens, QString* error)
{
    // Working on a copy makes a list all-or-nothing: "refuse drop-at=x" fails on its second token
    // and does not set refuse either.
    FailureRules next = *this;
    QString dummy;
    // setPattern and the token check write *error unconditionally, so a null pointer is swapped
    // for a local.
    if (!error) {
        error = &dummy;
    }
    for (const QString& token : tokens) {
        const qsizetype eq = token.indexOf(QLatin1Char('='));
        // Only the key is trimmed and lower-cased; the value keeps its spaces, so fail-text and
        // patterns are taken exactly as given.
        const QString key = (eq < 0 ? token : token.left(eq)).trimmed().toLower();
        const QString value = eq < 0 ? QString() : token.mid(eq + 1);
        const bool hasValue = eq >= 0;
        bool ok = true;
        // The flag tokens take no "=": "refuse=1" falls through to the final else and is rejected.
        if (key == QLatin1String("refuse") && !hasValue) {
            next.refuse = true;
        } else if (key == QLatin1String("accept") && !hasValue) {
            next.refuse = false;
        } else if (key == QLatin1String("stall") && !hasValue) {
            next.stallConnections = true;
        } else if (key == QLatin1String("answer") && !hasValue) {
            next.stallConnections = false;
        } else if (key == QLatin1String("clear") && !hasValue) {
            // Resets everything set so far in this list too; later tokens still apply on top, so
            // "clear refuse" ends up refusing.
            next = FailureRules();
        } else if (key == QLatin1String("drop-at") && hasValue) {
            next.dropAt = value.trimmed().toInt(&ok);
            // drop-at=0 turns the rule off; a negative or non-numeric value is rejected.
            ok = ok && next.dropAt >= 0;
        } else if (key == QLatin1String("fail-code") && hasValue) {
            next.failCode = value.trimmed().toInt(&ok);
            ok = ok && next.failCode >= 1 && next.failCode <= 99999;
        } else if (key == QLatin1String("fail-text") && hasValue) {
            next.failText = value;
        } else if (key == QLatin1String("drop-on") && hasValue) {
            if (!setPattern(&next.dropOn, value, error)) {
                return false;
            }
        } else if (key == QLatin1String("stall-on") && hasValue) {
            if (!setPattern(&next.stallOn, value, error)) {
                return false;
            }
        } else if (key == QLatin1String("fail-on") && hasValue) {
            if (!setPattern(&next.failOn, value, error)) {
                return false;
            }
        } else {
            ok = false;
        }
        if (!ok) {
            *error = QStringLiteral("bad failure token \"%1\"").arg(token);
            return false;
        }
    }
    *this = next;
    return true;
}

FailureRules FailurePlan::rules() const
{
    // Returns a copy taken under the lock, so a concurrent apply() never shows a half-changed set.
    QMutexLocker lock(&m_mutex);
    return m_rules;
}

bool FailurePlan::apply(const QStringList& tokens, QString* error)
{
    QMutexLocker lock(&m_mutex);
    return m_rules.apply(tokens, error);
}

} // namespace headoffice
