// tallyra-ho-client: runs one statement against a running head-office stand-in
// and prints the rows tab-separated, column names first.
//
//   tallyra-ho-client [--config FILE] [--server ADDR:PORT:SID] [--timeout MS]
//                     [--bind NAME=VALUE]... [--out NAME]... [--control TOKEN]... [SQL | -]
//
// With --config, control tokens go over the server's local control socket when
// it has one, so they work while the database port refuses connections.
//
// Account and password come from the environment (TALLYRA_HO_ACCOUNT,
// TALLYRA_HO_PASSWORD) or from the stand-in's configuration file, never from
// the command line. Without SQL (or with "-") the statement is read from stdin.
// Exit code: 0 done, 1 the server refused (ORA text on stderr), 2 bad use.

#include "ClientOutput.h"
#include "headoffice/driver/RegisterDriver.h"
#include "headoffice/protocol/ControlSocket.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <cstdio>

namespace {

// Reads NAME=VALUE lines, trimming both sides of the first '='. If a name is repeated, its last
// value wins. When the file cannot be opened, it fills *error and returns an empty map, which main
// turns into exit code 2.
QHash<QString, QString> readKeyValues(const QString& path, QString* error)
{
    QHash<QString, QString> v;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return v;
    }
    for (QByteArray line : file.readAll().split('\n')) {
        line = line.trimmed();
        const qsizetype eq = line.indexOf('=');
        // The test eq <= 0 skips a line with no '=' at all (-1) as well as a line whose '=' comes
        // first, which has no name (0).
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';') || eq <= 0) {
            continue;
        }
        v.insert(QString::fromUtf8(line.left(eq)).trimmed(), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    return v;
}

void err(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

void out(const QString& text)
{
    // fputs is used rather than a format string, so a % in a value prints as it is.
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tallyra-ho-client"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs one statement against the head-office stand-in."));
    parser.addHelpOption();
    const QCommandLineOption configOption(QStringLiteral("config"),
                                          QStringLiteral("The stand-in's configuration file (address, port, SID, account, password)."),
                                          QStringLiteral("file"));
    const QCommandLineOption serverOption(QStringLiteral("server"), QStringLiteral("Server as address:port:SID."),
                                          QStringLiteral("server"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"), QStringLiteral("Time-out in ms (default 30000)."),
                                           QStringLiteral("ms"), QStringLiteral("30000"));
    const QCommandLineOption bindOption(QStringLiteral("bind"), QStringLiteral("In bind NAME=VALUE (repeatable)."),
                                        QStringLiteral("bind"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Out bind NAME; printed after the rows."),
                                       QStringLiteral("name"));
    const QCommandLineOption controlOption(QStringLiteral("control"),
                                           QStringLiteral("Failure-plan token for the server (repeatable)."),
                                           QStringLiteral("token"));
    parser.addOptions({configOption, serverOption, timeoutOption, bindOption, outOption, controlOption});
    parser.addPositionalArgument(QStringLiteral("sql"), QStringLiteral("The statement; \"-\" or nothing reads stdin."));
    // process() exits on --help or on an unknown option, before anything below runs.
    parser.process(app);

    QHash<QString, QString> config;
    if (parser.isSet(configOption)) {
        QString error;
        config = readKeyValues(parser.value(configOption), &error);
        if (!error.isEmpty()) {
            err(error);
            return 2;
        }
    }
    QString server = parser.value(serverOption);
    // A --server on the command line wins over the file. When the file lacks a key, the built-in
    // address, port and SID are used instead.
    if (server.isEmpty() && !config.isEmpty()) {
        server = QStringLiteral("%1:%2:%3")
                     .arg(config.value(QStringLiteral("Address"), QStringLiteral("127.0.0.1")),
                          config.value(QStringLiteral("Port"), QStringLiteral("15210")),
                          config.value(QStringLiteral("Sid"), QStringLiteral("TYRAHO")));
    }
    // The environment wins. The file's Account and Password are used only when the variable is
    // unset.
    const QString account = qEnvironmentVariable("TALLYRA_HO_ACCOUNT", config.value(QStringLiteral("Account")));
    const QString password = qEnvironmentVariable("TALLYRA_HO_PASSWORD", config.value(QStringLiteral("Password")));
    // Only the server and the account are required; the password may be empty.
    if (server.isEmpty() || account.isEmpty()) {
        err(QStringLiteral("give --config FILE, or --server ADDR:PORT:SID with TALLYRA_HO_ACCOUNT and TALLYRA_HO_PASSWORD"));
        return 2;
    }

    QString sql;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        err(QStringLiteral("give the statement as one argument (quote it)"));
        return 2;
    }
    // Stdin is read when the argument is "-", or when there is no argument and no --control. A
    // call that only sends control tokens therefore does not block on stdin.
    if (positional.isEmpty() ? !parser.isSet(controlOption) : positional.first() == QLatin1String("-")) {
        QTextStream in(stdin);
        sql = in.readAll();
    } else if (!positional.isEmpty()) {
        sql = positional.first();
    }
    sql = sql.trimmed();

    // With the server's configuration at hand, control tokens go over its
    // local control socket, which answers even while the database port
    // refuses or stalls new connections ("accept" lifts "refuse").
    const int timeoutMs = parser.value(timeoutOption).toInt();
    bool controlDone = false;
    if (parser.isSet(controlOption) && parser.isSet(configOption)) {
        const QString socketPath = headoffice::protocol::controlSocketPath(parser.value(configOption),
                                                                           config.value(QStringLiteral("ControlSocket")));
        if (QFileInfo::exists(socketPath)) {
            QString error;
            // The SID is the third ':' field of the server text. A --timeout of 0, a negative
            // value or a non-number falls back to 30000 ms for the socket exchange.
            if (!sendHeadOfficeControlLocal(socketPath, account, password, server.section(QLatin1Char(':'), 2),
                                            parser.values(controlOption), timeoutMs > 0 ? timeoutMs : 30000, &error)) {
                err(error);
                return 1;
            }
            controlDone = true;
        }
    }
    // When the tokens went over the socket and there is no statement, the program stops here and
    // never opens the database port.
    if (controlDone && sql.isEmpty()) {
        return 0;
    }

    // The driver is registered before addDatabase so that its name is known there.
    registerHeadOfficeDriver();
    QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(HeadOfficeDriverName));
    db.setDatabaseName(server);
    db.setUserName(account);
    db.setPassword(password);
    // The raw --timeout text goes into the connect options. The driver refuses a value that is not
    // a positive number, so a bad --timeout fails at open with exit code 1.
    db.setConnectOptions(QStringLiteral("TALLYRA_TIMEOUT_MS=%1").arg(parser.value(timeoutOption)));
    if (!db.open()) {
        // The database text carries the driver's ORA text; the generic error text is the fallback
        // when it is empty.
        err(db.lastError().databaseText().isEmpty() ? db.lastError().text() : db.lastError().databaseText());
        return 1;
    }

    // Tokens that were not already sent over the socket go over the open database connection
    // instead.
    if (parser.isSet(controlOption) && !controlDone) {
        QString error;
        if (!sendHeadOfficeControl(db, parser.values(controlOption), &error)) {
            err(error);
            return 1;
        }
    }
    if (sql.isEmpty()) {
        return 0;
    }

    QSqlQuery query(db);
    query.prepare(sql);
    for (const QString& bind : parser.values(bindOption)) {
        const qsizetype eq = bind.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            err(QStringLiteral("--bind wants NAME=VALUE"));
            return 2;
        }
        // Each bind is named with a leading ':' and bound as text. A malformed --bind stops with
        // exit code 2 even though the connection is already open.
        query.bindValue(QLatin1Char(':') + bind.left(eq), bind.mid(eq + 1));
    }
    for (const QString& name : parser.values(outOption)) {
        // Out binds start as null values marked QSql::Out; their values are read back after exec.
        query.bindValue(QLatin1Char(':') + name, QVariant(), QSql::Out);
    }
    if (!query.exec()) {
        err(query.lastError().databaseText());
        return 1;
    }

    const QSqlRecord record = query.record();
    // A statement with columns prints a header line and then one line per row. A statement without
    // columns reports its affected count on stderr, so stdout holds only rows and out binds.
    if (record.count() > 0) {
        QStringList names;
        for (int i = 0; i < record.count(); ++i) {
            names << record.fieldName(i);
        }
        out(names.join(QLatin1Char('\t')));
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < record.count(); ++i) {
                fields << formatClientValue(query.value(i));
            }
            out(fields.join(QLatin1Char('\t')));
        }
    } else if (query.numRowsAffected() >= 0) {
        err(QStringLiteral("%1 row(s) affected").arg(query.numRowsAffected()));
    }
    for (const QString& name : parser.values(outOption)) {
        // Each out bind prints as ":NAME<TAB>value", after any rows.
        out(QStringLiteral(":%1\t%2").arg(name, formatClientValue(query.boundValue(QLatin1Char(':') + name))));
    }
    return 0;
}
