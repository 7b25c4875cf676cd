#pragma once

// The driver's end of one connection to the stand-in: request and reply over
// a TCP socket, every wait bounded by the connection's time-out. Used from one
// thread, the one that opened it (in the console, the head-office session's
// own thread). A wait either blocks the thread or, with handleEvents on, runs
// that thread's event loop meanwhile; cancel(), called from an event handled
// there (a queued call), then ends the wait at once.

#include "headoffice/protocol/Messages.h"
#include "headoffice/protocol/PackedResult.h"

#include <QString>

#include <memory>
#include <optional>

class QEventLoop;
class QTcpSocket;

namespace headoffice {

class HeadOfficeLink
{
public:
    HeadOfficeLink();
    ~HeadOfficeLink();

    // Connects and logs in. On failure *error holds the ORA code and message.
    bool open(const QString& host, quint16 port, const QString& sid, const QString& account,
              const QString& password, int timeoutMs, protocol::Error* error);
    // Sends one request and waits for its reply. Without a reply (peer closed,
    // socket error, time-out) the link is closed and *lost holds Oracle's
    // code for it: ORA-03114 when it was not open, ORA-03113 when it broke.
    // With `rows`, a Result reply is kept there as it came (the message then
    // has its type only), so its values are decoded when they are read.
    std::optional<protocol::Message> call(const protocol::Message& request, protocol::Error* lost,
                                          protocol::PackedResult* rows = nullptr);
    // Says goodbye without waiting, and closes.
    void close();
    bool isOpen() const;

    // Whether waits run the thread's event loop (set before open()).
    void setHandleEvents(bool on) { m_handleEvents = on; }
    // Ends the wait in progress (from an event handled during it, on the
    // link's thread): the call
    // fails as a lost connection. False when nothing waits.
    bool cancel();

    static constexpr int BrokenCode = 3113;
    static constexpr int NotConnectedCode = 3114;

private:
    enum class Wait { Connected, Written, Readable };
    enum class WaitEnd { Done, TimedOut, Failed, Cancelled };

    std::optional<QByteArray> exchange(const protocol::Message& request, QString* why);
    WaitEnd waitFor(Wait what, int timeoutMs);

    std::unique_ptr<QTcpSocket> m_socket;
    int m_timeoutMs = 30000;
    bool m_handleEvents = false;
    bool m_cancelled = false;
    QEventLoop* m_waitLoop = nullptr; // the wait in progress, with handleEvents
};

} // namespace headoffice
