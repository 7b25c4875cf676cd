#include "commands/LocalWork.h"

#include "commands/LocalPos.h"
#include "platform/TerminationSignal.h"
#include "support/OraSession.h"
#include "support/SiteSettings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSqlDriver>
#include <QTimer>
#include <QVariant>

#include <ibase.h>

#ifdef Q_OS_WIN
#include <QLibrary>
#endif

#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int kStandardLimitMs = 10000;
// After a cancel the statement ends at once; a worker silent for this long
// more is stuck below the statement (a connect to a server that hangs).
constexpr int kGraceMs = 3000;

std::atomic<int> g_limitMs{kStandardLimitMs};
std::atomic<quint64> g_serial{0};

struct Shared
{
    std::function<void(LocalWork::TContext&)> work;
    QString password;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    std::mutex handleLock; // the attachment handle is cancelled only while the connection is open
    isc_db_handle handle = 0;
    LocalWork::TOutcome outcome;
    QPointer<QEventLoop> loop; // touched on the window thread only
};

void runOnWorker(const std::shared_ptr<Shared>& s)
{
    const QString name = QStringLiteral("LocalWork-%1").arg(++g_serial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(TLocalPos::DatabaseName());
        db.setUserName(QStringLiteral("sysdba"));
        db.setPassword(s->password);
        s->password.clear();
        const bool open = db.open();
        db.setPassword(QString());
        // The database client installs signal handlers of its own when it first
        // connects; a request to end the program must still close the window.
        platform::reclaimTerminationSignals();
        if (!open) {
            s->outcome.connectError = SqlErrorText(db.lastError());
        } else {
            s->outcome.connected = true;
            {
                const QVariant h = db.driver()->handle();
                std::lock_guard<std::mutex> guard(s->handleLock);
                if (h.isValid() && h.metaType().sizeOf() == int(sizeof(isc_db_handle))) {
                    s->handle = *static_cast<const isc_db_handle*>(h.constData());
                }
            }
            LocalWork::TContext context{db, &s->cancelled};
            s->work(context);
            {
                std::lock_guard<std::mutex> guard(s->handleLock);
                s->handle = 0;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    s->work = nullptr;
    s->done = true;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [s] {
                if (s->loop) {
                    s->loop->quit();
                }
            },
            Qt::QueuedConnection);
    }
}

// On Windows the Firebird client (fbclient.dll) comes with the computer's
// Firebird installation and is looked up when needed: a link to it would keep
// the console from starting at all where it is missing.
void cancelOperation(ISC_STATUS* status, isc_db_handle* handle)
{
#ifdef Q_OS_WIN
    using Cancel = decltype(&fb_cancel_operation);
    static const Cancel fn =
        reinterpret_cast<Cancel>(QLibrary::resolve(QStringLiteral("fbclient"), "fb_cancel_operation"));
    if (fn) {
        fn(status, handle, fb_cancel_raise);
    }
#else
    fb_cancel_operation(status, handle, fb_cancel_raise);
#endif
}

void cancel(Shared& s)
{
    s.cancelled = true;
    std::lock_guard<std::mutex> guard(s.handleLock);
    if (s.handle != 0) {
        ISC_STATUS_ARRAY status{};
        cancelOperation(status, &s.handle);
    }
}

} // namespace

namespace LocalWork {

int LimitMs()
{
    return g_limitMs;
}

void setLimitMs(int ms)
{
    g_limitMs = ms > 0 ? ms : kStandardLimitMs;
}

TOutcome Run(std::function<void(TContext&)> work)
{
    auto s = std::make_shared<Shared>();
    s->work = std::move(work);
    s->password = SiteSettings::instance().value(SiteSettings::LocalDBAdminPassword);
    std::thread worker(runOnWorker, s);

    QEventLoop loop;
    s->loop = &loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool cancelSent = false;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        if (!cancelSent) {
            cancelSent = true;
            cancel(*s);
            limit.start(kGraceMs);
        } else {
            loop.quit();
        }
    });
    limit.start(LimitMs());
    while (!s->done) {
        // Paint and timers go on; the installer's clicks and keys wait until
        // the work is over, so no second command can start meanwhile.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (cancelSent && !limit.isActive()) {
            break; // the grace after the cancel is over
        }
    }
    s->loop = nullptr;
    if (!s->done) {
        worker.detach();
        TOutcome given;
        given.timedOut = true;
        given.abandoned = true;
        return given;
    }
    worker.join();
    TOutcome outcome = s->outcome;
    outcome.timedOut = cancelSent;
    return outcome;
}

} // namespace LocalWork
