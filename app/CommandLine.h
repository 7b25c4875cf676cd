#pragma once

#include <QString>
#include <QStringList>

// The console's command line, read before any window machinery starts, so a
// wrong argument is answered in Korean with exit code 2 whether or not the
// machine has a display.
//
// The console's own options are --help, --version and --check. Qt's standard
// options for the window system (-platform NAME, -style NAME, -reverse, ...)
// pass through to Qt; every other option and any argument that is not an
// option's value is refused.
struct CommandLine
{
    enum class Action { Window, Help, Version, Check, Error };

    Action action = Action::Window;
    // With Error: what was wrong, in Korean, one line.
    QString error;

    static CommandLine parse(const QStringList& arguments); // without the program's name

    // The help text, laid out for an 80-column terminal (a Korean letter takes
    // two columns).
    static QString helpText();
    // "사용법" line and a pointer to --help, after an error.
    static QString errorText(const QString& error);
};
