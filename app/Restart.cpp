/*
 * Holds at most one pending restart in a function-local static. schedule() fills it, and
 * afterMessageLoop() takes it once and hands the program and arguments to the platform layer to
 * replace this process.
 */
#include "app/Restart.h"

#include "platform/ProcessRestart.h"
#include "support/MessageBox.h"

#include <QCoreApplication>
#include <QFile>

#include <optional>

namespace Restart {
namespace {
struct Request
{
    QString program;
    QStringList arguments;
};

std::optional<Request>& scheduled()
{
    static std::optional<Request> request;
    return request;
}
} // namespace

void schedule(const QString& program, const QStringList& arguments)
{
    scheduled() = Request{program, arguments};
}

QString program()
{
    return QCoreApplication::applicationFilePath();
}

QStringList arguments()
{
    // As given: Qt takes its own options (-platform, ...) out of what it keeps.
    const std::vector<std::string> given = platform::ownArguments();
    // An empty platform list falls back to Qt's copy, with index 0, the program itself, dropped.
    if (given.empty()) {
        return QCoreApplication::arguments().mid(1);
    }
    QStringList out;
    for (const std::string& a : given) {
        out << QString::fromLocal8Bit(a.c_str());
    }
    return out;
}

int afterMessageLoop(int exitCode)
{
    if (!scheduled()) {
        return exitCode;
    }
    const Request request = *scheduled();
    // The request is cleared before the replace, so a second call just returns exitCode.
    scheduled().reset();
    std::vector<std::string> arguments;
    for (const QString& a : request.arguments) {
        arguments.push_back(a.toLocal8Bit().toStdString());
    }
    // The path goes out through QFile::encodeName and the arguments in the local 8-bit encoding.
    // Success keeps the caller's exit code.
    if (platform::replaceProcess(QFile::encodeName(request.program).toStdString(), arguments)) {
        return exitCode;
    }
    TMessageBox::show(nullptr,
                      QStringLiteral("프로그램을 다시 시작하지 못했습니다.\r직접 다시 실행해 주십시오."), 1);
    return 1;
}

} // namespace Restart
