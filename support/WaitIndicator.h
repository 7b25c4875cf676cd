#pragma once

#include <QString>

#include <functional>

class QObject;

// Shows the installer that the console is waiting (for head office, for the
// local server): a busy cursor over every window and a short status text in the
// main window's status bar, for as long as the object lives.
//
//   {
//       TWaitIndicator wait(QStringLiteral("설치 명령을 처리하는 중입니다..."));
//       ... the blocking work ...
//   } // the cursor and the status text come back, on an exception too
//
// Scope it around the blocking work itself, not around dialogs: message boxes
// shown meanwhile get the normal cursor back while they are open, other dialogs
// do not. Indicators nest; the innermost text is the one shown. Everything runs
// on the user-interface thread.
class TWaitIndicator
{
public:
    explicit TWaitIndicator(const QString& statusText);
    ~TWaitIndicator();
    TWaitIndicator(const TWaitIndicator&) = delete;
    TWaitIndicator& operator=(const TWaitIndicator&) = delete;

    // Where the texts go: the main window's status bar, painted at once, since
    // the work that follows blocks the event loop. The sink gets the innermost
    // text, or an empty text when the last indicator ends. Set by `owner`;
    // clearStatusSink only removes the sink that owner set.
    using StatusSink = std::function<void(const QString& text)>;
    static void setStatusSink(const QObject* owner, StatusSink sink);
    static void clearStatusSink(const QObject* owner);

    // Whether an indicator is alive, and the text it shows (empty when none).
    static bool waiting();
    static QString currentText();
};
