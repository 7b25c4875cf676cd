/*
 * Keeps one process-wide stack of status texts: each TWaitIndicator pushes a text and an override
 * cursor when constructed and pops both when destroyed. After every change the innermost text goes
 * to the single registered sink. Sink and owner share that static state, so a new sink replaces
 * the old one, and only the owner that set it can clear it.
 */
#include "support/WaitIndicator.h"

#include <QCursor>
#include <QGuiApplication>
#include <QStringList>

namespace {
struct State
{
    QStringList texts; // innermost last
    const QObject* owner = nullptr;
    TWaitIndicator::StatusSink sink;
};

State& state()
{
    static State s;
    return s;
}

void publish()
{
    State& s = state();
    if (s.sink) {
        s.sink(s.texts.isEmpty() ? QString() : s.texts.constLast());
    }
}
} // namespace

TWaitIndicator::TWaitIndicator(const QString& statusText)
{
    state().texts << statusText;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    publish();
}

TWaitIndicator::~TWaitIndicator()
{
    // Scoped indicators end in reverse order, so the last text is this indicator's own.
    state().texts.removeLast();
    QGuiApplication::restoreOverrideCursor();
    try {
        publish();
    } catch (...) {
        // A destructor that throws would end the program; the text is cosmetic.
    }
}

void TWaitIndicator::setStatusSink(const QObject* owner, StatusSink sink)
{
    state().owner = owner;
    state().sink = std::move(sink);
}

void TWaitIndicator::clearStatusSink(const QObject* owner)
{
    if (state().owner == owner) {
        state().owner = nullptr;
        state().sink = nullptr;
    }
}

bool TWaitIndicator::waiting()
{
    return !state().texts.isEmpty();
}

QString TWaitIndicator::currentText()
{
    return state().texts.isEmpty() ? QString() : state().texts.constLast();
}
