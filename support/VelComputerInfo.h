#pragma once

#include <QObject>
#include <QString>

// This computer's identity as the console reports it. Both values are worked
// out on every read; nothing is kept between reads (the main window caches).
class TVelComputerInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ComputerName READ GetComputerName)
    Q_PROPERTY(QString IPAddress READ GetIPAddress)

public:
    explicit TVelComputerInfo(QObject* parent = nullptr);

    // The computer's name: the host name up to its first dot, at most 15
    // characters, case kept. Empty when the system cannot give it.
    QString GetComputerName() const;

    // The first IPv4 address the resolver lists for the host name, in dotted
    // decimal. Throws std::runtime_error with the resolver's message when the
    // name cannot be resolved; callers decide what that means for them.
    QString GetIPAddress() const;
};
