#pragma once

// Failures the stand-in produces on demand, so that tests reach every failure
// path of the console. Set at start (--failure TOKEN, repeatable) and changed
// while running by a logged-in client's control request with the same tokens.
//
// Tokens:
//   refuse           stop listening: new connections are refused
//   accept           listen again
//   stall            accept new connections and never answer them
//   answer           answer new connections again
//   drop-at=N        drop a connection when it sends its N-th statement (1 = first)
//   drop-on=REGEX    drop a connection at a statement matching REGEX
//   stall-on=REGEX   never answer a statement matching REGEX
//   fail-on=REGEX    answer a statement matching REGEX with an error, without running it
//   fail-code=N      that error's ORA number (default 20000)
//   fail-text=TEXT   that error's text (default "failure on demand")
//   clear            back to normal (listening, answering, no rules)
// Patterns are case-insensitive and match anywhere in the statement text.

#include <QMutex>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace headoffice {

struct FailureRules
{
    bool refuse = false;
    bool stallConnections = false;
    int dropAt = 0;
    QRegularExpression dropOn;
    QRegularExpression stallOn;
    QRegularExpression failOn;
    int failCode = 20000;
    QString failText = QStringLiteral("failure on demand");

    enum class Action { Run, Drop, Stall, Fail };
    // What to do with the statementNo-th statement (1-based) of a connection.
    Action actionFor(int statementNo, const QString& sql) const;

    // Applies tokens in order; on a bad token nothing changes and *error says why.
    bool apply(const QStringList& tokens, QString* error);
};

// The rules shared by the listener and every connection thread.
class FailurePlan
{
public:
    FailureRules rules() const;
    bool apply(const QStringList& tokens, QString* error);

private:
    mutable QMutex m_mutex;
    FailureRules m_rules;
};

} // namespace headoffice
