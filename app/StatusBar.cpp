/*
 * Builds the status bar's three sunken label panels and keeps the message panel showing the state
 * text, or the wait text while the state text is empty. placeOver lays the bar along a panel's
 * bottom edge.
 */
#include "app/StatusBar.h"

#include <QLabel>

namespace {
QLabel* panel(QStatusBar* bar, const char* name, int width, const QString& text)
{
    auto* l = new QLabel(text, bar);
    l->setObjectName(QLatin1String(name));
    if (width > 0) {
        l->setFixedWidth(width);
    }
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    // Fixed-width panels get stretch 0 and the width-0 message panel gets stretch 1, so it takes
    // the remaining width.
    bar->addWidget(l, width > 0 ? 0 : 1);
    return l;
}
} // namespace

TStatusBar::TStatusBar(QWidget* window)
    : QStatusBar(window)
{
    setObjectName(QStringLiteral("bsSkinStatusBar1"));
    setSizeGripEnabled(false);
    ServerStatusPanel1 = panel(this, "ServerStatusPanel1", 64, QStringLiteral("서버 OFF"));
    AutoSleepPanel = panel(this, "AutoSleepPanel", 128, QStringLiteral("자동종료 : 00:00:00"));
    StatusMessagePanel = panel(this, "StatusMessagePanel", 0, QString());
}

void TStatusBar::placeOver(const QWidget* panel, bool showCountdown)
{
    // For the 881 x 636 record panel at 0,0, this places the bar at y = 636 - 21 = 615, spanning
    // the full 881 pixels.
    setGeometry(panel->x(), panel->y() + panel->height() - Height, panel->width(), Height);
    AutoSleepPanel->setVisible(showCountdown);
    raise();
    show();
}

void TStatusBar::setWaitText(const QString& text)
{
    m_waitText = text;
    showMessageText();
}

void TStatusBar::setStateText(const QString& text)
{
    m_stateText = text;
    showMessageText();
}

void TStatusBar::showMessageText()
{
    StatusMessagePanel->setText(m_stateText.isEmpty() ? m_waitText : m_stateText);
    // repaint paints synchronously because a wait blocks the event loop. It is skipped while the
    // label is hidden.
    if (StatusMessagePanel->isVisible()) {
        StatusMessagePanel->repaint();
    }
}
