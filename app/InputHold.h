#pragma once

#include <QObject>

#include <functional>

class QEvent;

// Holds back the installer's clicks and keys while the console waits for head
// office: the wait runs the event loop, so the window keeps painting and
// closes when asked, but nothing pressed meanwhile starts other work on the
// session that is busy. Some input may pass (the login boxes while the console
// connects at start-up, so typed text is kept).
class TInputHold : public QObject
{
    Q_OBJECT

public:
    using Allowed = std::function<bool(QObject* target, QEvent* event)>;

    explicit TInputHold(QObject* parent = nullptr);
    ~TInputHold() override;

    // Holds while on; calls nest.
    void hold(bool on);
    bool holding() const { return m_depth > 0; }
    // Input that passes while holding; empty: none.
    void setAllowed(Allowed allowed) { m_allowed = std::move(allowed); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_depth = 0;
    Allowed m_allowed;
};
