// The console's command line: read before any window machinery, answered in
// Korean, exit code 2 for anything it does not know, with or without a display.
#include "app/CommandLine.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {
// Columns a text takes in a terminal: Hangul letters take two.
int columns(const QString& line)
{
    int n = 0;
    for (const QChar c : line) {
        const ushort u = c.unicode();
        // Hangul Jamo, compatibility Jamo and syllables count two, every other UTF-16 unit one;
        // "사용법 x" gives 2+2+2+1+1 = 8.
        n += (u >= 0x1100 && u <= 0x11FF) || (u >= 0x3130 && u <= 0x318F) || (u >= 0xAC00 && u <= 0xD7AF) ? 2 : 1;
    }
    return n;
}

// exitCode stays -1 when the run timed out and becomes -2 when the process did not exit normally.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The real program, without a display and without a platform chosen for it.
Run runConsole(const QStringList& arguments)
{
    QProcess console;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With every display variable removed, a window could not start, so an answer shows the
    // command line was handled before the window machinery.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QLatin1String(name));
    }
    // Site settings point at a path that does not exist, so no local site file takes part in the
    // run.
    env.insert(QStringLiteral("TALLYRA_SITE_SETTINGS"), QStringLiteral("/nonexistent/TallyraAuth.site"));
    console.setProcessEnvironment(env);
    // TALLYRA_BINARY_DIR must name the folder holding the built TallyraAuth; the test has no other
    // way to find it.
    console.start(QDir(qEnvironmentVariable("TALLYRA_BINARY_DIR")).filePath(QStringLiteral("TallyraAuth")),
                  arguments);
    Run run;
    // After 20 seconds the process is killed and reaped, and the returned Run keeps exitCode -1
    // with empty output, so every exit-code comparison fails.
    if (!console.waitForFinished(20000)) {
        console.kill();
        console.waitForFinished();
        return run;
    }
    run.exitCode = console.exitStatus() == QProcess::NormalExit ? console.exitCode() : -2;
    run.out = QString::fromUtf8(console.readAllStandardOutput());
    run.err = QString::fromUtf8(console.readAllStandardError());
    return run;
}
} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        using A = CommandLine::Action;
        // The rows lay down the parser's rules. Help wins over version in either order. Qt's own
        // options pass with their values, whether written with one dash, two dashes or =. Any
        // unknown option or leftover word makes the result Error, even after an action was chosen.
        QTest::newRow("nothing") << QStringList{} << int(A::Window);
        QTest::newRow("help") << QStringList{"--help"} << int(A::Help);
        QTest::newRow("help wins over version") << QStringList{"--version", "-h"} << int(A::Help);
        QTest::newRow("version") << QStringList{"-v"} << int(A::Version);
        QTest::newRow("check") << QStringList{"--check"} << int(A::Check);
        QTest::newRow("Qt option with value") << QStringList{"-platform", "offscreen"} << int(A::Window);
        QTest::newRow("Qt option, two dashes") << QStringList{"--style", "Fusion", "-reverse"} << int(A::Window);
        QTest::newRow("Qt option with =") << QStringList{"-style=Fusion", "--check"} << int(A::Check);
        QTest::newRow("unknown option") << QStringList{"--bogus"} << int(A::Error);
        QTest::newRow("unknown after version") << QStringList{"--version", "--bogus"} << int(A::Error);
        QTest::newRow("unknown after check") << QStringList{"--check", "-x"} << int(A::Error);
        QTest::newRow("stray argument") << QStringList{"SEOUL01"} << int(A::Error);
        QTest::newRow("empty argument") << QStringList{""} << int(A::Error);
        // -platform takes a value, so standing last it is an error rather than a window start.
        QTest::newRow("Qt option without value") << QStringList{"-platform"} << int(A::Error);
        // Only the word right after a Qt option is taken as its value; a second word is stray.
        QTest::newRow("a value is not an option") << QStringList{"-platform", "offscreen", "x"} << int(A::Error);
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        const CommandLine line = CommandLine::parse(arguments);
        QCOMPARE(int(line.action), action);
        // The error text is present exactly when the action is Error, so every other action must
        // leave it empty.
        QCOMPARE(line.error.isEmpty(), action != int(CommandLine::Action::Error));
    }

    void helpIsKoreanAndFitsEightyColumns()
    {
        const Run run = runConsole({QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QStringLiteral("사용법")));
        for (const char* option : {"--help", "--version", "--check"}) {
            QVERIFY2(run.out.contains(QLatin1String(option)), option);
        }
        // Each output line must fit 80 terminal columns, with Hangul counted as two.
        for (const QString& line : run.out.split(QLatin1Char('\n'))) {
            QVERIFY2(columns(line) <= 80, qPrintable(line));
            // English only in the options' own names and the program's name.
            QString words = line;
            // Option words like -h, --help or -? and the program and toolkit names are cut out, so
            // any Latin letter left is untranslated text.
            words.remove(QRegularExpression(QStringLiteral("-{1,2}[a-z?]+|TallyraAuth|Tallyra|Qt")));
            QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(line));
        }
    }

    void versionAnswersWithoutADisplay()
    {
        const Run run = runConsole({QStringLiteral("--version")});
        QCOMPARE(run.exitCode, 0);
        // The output must be exactly the program name, a four-part dotted version and one newline.
        QVERIFY2(QRegularExpression(QStringLiteral("^TallyraAuth \\d+\\.\\d+\\.\\d+\\.\\d+\\n$")).match(run.out).hasMatch(),
                 qPrintable(run.out));
    }

    // Without a display Qt would abort on these; the console answers first.
    void wrongArgumentsExitWithTwoInKorean_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << QStringLiteral("--bogus");
        QTest::newRow("after --version") << QStringList{"--version", "--bogus"} << QStringLiteral("--bogus");
        QTest::newRow("stray argument") << QStringList{"stray"} << QStringLiteral("stray");
        QTest::newRow("with --check") << QStringList{"--check", "extra"} << QStringLiteral("extra");
    }

    void wrongArgumentsExitWithTwoInKorean()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const Run run = runConsole(arguments);
        // Exit code 2, nothing on standard output, and a standard-error message that names the
        // wrong argument and points at --help.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(named) && run.err.contains(QStringLiteral("--help")), qPrintable(run.err));
        QString words = run.err;
        // After the named argument, --help and the program name are removed, any Latin letter left
        // means untranslated text.
        words.remove(named).remove(QStringLiteral("--help")).remove(QStringLiteral("TallyraAuth"));
        QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
