#pragma once

#include <QObject>

// A pause that keeps the user interface alive: for Duration milliseconds the
// application goes on handling its events (repaints, clicks, keys, timers),
// so input given during the pause is handled before the caller goes on. The
// main window pauses 100 ms after closing a modal dialog.
class TByteDelay : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Duration READ Duration WRITE setDuration)

public:
    explicit TByteDelay(QObject* parent = nullptr);

    int Duration() const { return m_duration; }
    void setDuration(int ms) { m_duration = ms; }

    // Handles events until Duration milliseconds of real time have passed; a
    // handler that runs long lengthens the pause by its own time. Duration 0
    // or less returns at once without handling any event. An exception thrown
    // by a handler during the pause ends the pause silently.
    void ExecDelay();

private:
    int m_duration = 1000;
};
