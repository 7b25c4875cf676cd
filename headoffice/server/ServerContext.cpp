#include "headoffice/server/ServerContext.h"

namespace headoffice {

namespace {

// Compares without stopping at the first difference, so the time taken does not
// tell how much of a guessed password was right.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    unsigned diff = unsigned(a.size() ^ b.size());
    const qsizetype n = qMax(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? uchar(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? uchar(b.at(i)) : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

} // namespace

bool ServerContext::checkLogin(const QString& acc, const QString& pwd) const
{
    // Oracle folds unquoted account names to upper case; passwords are exact.
    const bool accountOk = sameBytes(acc.trimmed().toUpper().toUtf8(), account.trimmed().toUpper().toUtf8());
    const bool passwordOk = sameBytes(pwd.toUtf8(), password.toUtf8());
    return accountOk && passwordOk && !password.isEmpty();
}

SessionLimits ServerContext::limitsFor(quint32 clientTimeoutMs) const
{
    SessionLimits l = limits;
    if (clientTimeoutMs > 0) {
        // Leave the answer time to travel: a fifth of the wait, at least 200 ms.
        const qint64 margin = qMax<qint64>(200, clientTimeoutMs / 5);
        const int answerBy = int(qBound<qint64>(100, qint64(clientTimeoutMs) - margin, 24LL * 3600 * 1000));
        l.statementMs = qMin(l.statementMs, answerBy);
    }
    l.lockWaitMs = qMin(l.lockWaitMs, l.statementMs);
    return l;
}

} // namespace headoffice
