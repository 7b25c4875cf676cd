#include "app/InputHold.h"

#include <QCoreApplication>
#include <QEvent>

TInputHold::TInputHold(QObject* parent)
    : QObject(parent)
{
}

TInputHold::~TInputHold()
{
    if (m_depth > 0 && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void TInputHold::hold(bool on)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (on && m_depth++ == 0 && app) {
        app->installEventFilter(this);
    } else if (!on && m_depth > 0 && --m_depth == 0 && app) {
        app->removeEventFilter(this);
    }
}

bool TInputHold::eventFilter(QObject* watched, QEvent* event)
{
    // The system's input reaches a window first, which hands it to the widget
    // it is for; that second delivery is where it is held or let through.
    if (watched->isWindowType()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return !(m_allowed && m_allowed(watched, event));
    default:
        // Painting, moving, timers and the request to close pass.
        return false;
    }
}
