#pragma once

#include <QStatusBar>
#include <QString>

class QLabel;

// The window's status bar, along the bottom edge of whichever panel is shown, so
// the head-office state is in sight from the first paint of the login panel on.
// Left to right: the connection state "서버 ON"/"서버 OFF" (ServerStatusPanel1),
// the auto-close countdown (AutoSleepPanel, on the record panel only) and what
// the console is doing or why it stopped (StatusMessagePanel).
class TStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    static constexpr int Height = 21;

    explicit TStatusBar(QWidget* window);

    // Lays the bar over the bottom edge of `panel`, which keeps those pixels free.
    void placeOver(const QWidget* panel, bool showCountdown);

    // What the console waits for now, painted at once, since the wait blocks
    // the event loop.
    void setWaitText(const QString& text);
    // Why the console stopped (its session closed for good); empty while it
    // works. It outranks a wait: the notice of a loss met during a wait is
    // shown with it, not with the wait's text.
    void setStateText(const QString& text);

    QLabel* ServerStatusPanel1 = nullptr;
    QLabel* AutoSleepPanel = nullptr;
    QLabel* StatusMessagePanel = nullptr;

private:
    void showMessageText();

    QString m_waitText;
    QString m_stateText;
};
