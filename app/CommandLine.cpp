/*
 * Reads the console's arguments into one action: its own help, version and check switches, Qt's
 * window-system options (skipped, together with the value some of them take) and anything else as
 * an error with a Korean message. Each argument's dashes are stripped by optionName and the name
 * is looked up in three tables: options that take a value, bare flags and options given with an
 * equals sign. Parsing stops at the first bad argument. After a full pass help wins over version,
 * version over check, and no switches opens the window.
 */
#include "app/CommandLine.h"

namespace {
// Qt's own options that the window system reads from the command line, with a
// value after them or without. Qt takes them with one dash or two.
const char* const kQtOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                           "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                           "display", "geometry", "style", "stylesheet", "name", "title"};
const char* const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb"};
// Matched by prefix, so "-style=fusion" passes as one argument that needs no following value.
const char* const kQtOptionsWithEquals[] = {"style=", "stylesheet=", "qmljsdebugger="};

// "-platform" and "--platform" alike give "platform"; an empty text for
// anything that is not an option.
QString optionName(const QString& argument)
{
    if (argument.startsWith(QLatin1String("--"))) {
        return argument.mid(2);
    }
    // A lone "-" and a bare "--" both yield an empty name and are refused below as plain
    // arguments.
    if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
        return argument.mid(1);
    }
    return {};
}

bool isQtOptionWithValue(const QString& name)
{
    for (const char* o : kQtOptionsWithValue) {
        if (name == QLatin1String(o)) {
            return true;
        }
    }
    return false;
}

bool isQtFlag(const QString& name)
{
    for (const char* o : kQtFlags) {
        if (name == QLatin1String(o)) {
            return true;
        }
    }
    for (const char* o : kQtOptionsWithEquals) {
        if (name.startsWith(QLatin1String(o))) {
            return true;
        }
    }
    return false;
}
} // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    bool help = false;
    bool version = false;
    bool check = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("-h") || a == QLatin1String("--help") || a == QLatin1String("-?")
            || a == QLatin1String("--help-all")) {
            help = true;
        } else if (a == QLatin1String("-v") || a == QLatin1String("--version")) {
            version = true;
        } else if (a == QLatin1String("--check")) {
            check = true;
        } else if (const QString name = optionName(a); !name.isEmpty() && isQtOptionWithValue(name)) {
            // A value option given as the last argument, such as "-platform" alone, is an error;
            // otherwise the next argument is skipped as its value, even if it starts with a dash.
            if (i + 1 >= arguments.size()) {
                line.action = Action::Error;
                line.error = QStringLiteral("옵션 %1 뒤에 값이 없습니다.").arg(a);
                return line;
            }
            ++i; // its value
        } else if (!name.isEmpty() && isQtFlag(name)) {
            // Qt reads it.
        } else if (!name.isEmpty()) {
            line.action = Action::Error;
            line.error = QStringLiteral("알 수 없는 옵션입니다: %1").arg(a);
            return line;
        } else {
            line.action = Action::Error;
            // An empty argument also gives an empty name and ends up here, with a message of its
            // own.
            line.error = a.isEmpty() ? QStringLiteral("빈 인수는 받지 않습니다.")
                                     : QStringLiteral("이 프로그램은 인수를 받지 않습니다: %1").arg(a);
            return line;
        }
    }
    // Several switches together resolve by priority: "--check --version" gives Version, and "-h
    // --check" gives Help.
    line.action = help ? Action::Help : version ? Action::Version : check ? Action::Check : Action::Window;
    return line;
}

QString CommandLine::helpText()
{
    // Ends with a newline, as errorText does, so either text can be printed as it stands.
    return QStringLiteral(
        "사용법: TallyraAuth [옵션]\n"
        "\n"
        "Tallyra 외식 인증 설치 콘솔입니다. 옵션 없이 실행하면 로그인 창을 엽니다.\n"
        "\n"
        "옵션:\n"
        "  -h, --help     이 도움말을 보여 줍니다.\n"
        "  -v, --version  프로그램의 파일 버전을 보여 줍니다.\n"
        "  --check        창 없이 이 컴퓨터의 설치 상태를 점검하고 보고서를\n"
        "                 출력합니다. 종료 코드: 0 정상, 1 이상, 2 점검 불가.\n"
        "\n"
        "창 시스템에 대한 Qt의 표준 옵션(-platform 이름, -style 이름 등)도\n"
        "받습니다. 그 밖의 옵션이나 인수는 종료 코드 2로 거절합니다.\n");
}

QString CommandLine::errorText(const QString& error)
{
    // The caller's one-line error comes first; the usage line and the hint to --help follow on the
    // next line.
    return error + QStringLiteral("\n사용법: TallyraAuth [옵션]  (도움말: TallyraAuth --help)\n");
}
