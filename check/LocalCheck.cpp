// The local side of the check: the database server, the TYRA_SVR alias, the
// POS database it opens and that database's division.
#include "check/InstallCheck.h"

#include "localdb/AliasFile.h"
#include "localdb/LocalPaths.h"
#include "localdb/ServerProperties.h"
#include "support/SiteSettings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

// Connect timeout for the server query, also shown in the evidence as the limit.
constexpr int kServerBoundSeconds = 5;
// Above this many milliseconds a reachable server or an opened database is reported as Note rather
// than Ok.
constexpr qint64 kSlowMs = 1000;

using V = CheckVerdict;

// One TYRA_SVR definition: its 1-based line in the alias file and the trimmed text after the first
// '='.
struct AliasDefinition
{
    int line = 0;
    QString path;
};

// Queries the server's properties as SYSDBA with the password from the LocalDBAdminPassword
// setting; evidence names only the setting, never the password. Sets serverUp and, on success,
// rootDirectory, both of which checkAlias relies on.
void checkServer(TCheckReport& report, TLocalFindings& found)
{
    const QString section = InstallCheck::ServerSection();
    TServerProperties props;
    props.setConnectTimeout(kServerBoundSeconds);
    // The handler replaces the whole parameter list rather than adding to it.
    props.setLoginHandler([](QStringList& params) {
        params = {QStringLiteral("user_name=SYSDBA"),
                  QStringLiteral("password=") + SiteSettings::instance().value(SiteSettings::LocalDBAdminPassword),
                  QStringLiteral("sql_role_name=")};
    });
    TServerInfo info;
    QString error;
    QElapsedTimer t;
    t.start();
    found.serverUp = props.fetch(info, error);
    const qint64 ms = t.elapsed();
    // On failure the elapsed time is shown next to the limit along with the error.
    if (!found.serverUp) {
        report.add(QStringLiteral("server"), section, QStringLiteral("서버"), V::Problem,
                   QStringLiteral("로컬 데이터베이스 서버에 연결할 수 없습니다."),
                   {QStringLiteral("오류: ") + error, QStringLiteral("걸린 시간: %1 ms (한도 %2초)").arg(ms).arg(kServerBoundSeconds),
                    QStringLiteral("서버가 실행 중인지, SYSDBA 암호(LocalDBAdminPassword 설정)가 맞는지 확인하십시오.")});
        return;
    }
    found.rootDirectory = info.rootDirectory;
    const bool slow = ms > kSlowMs;
    report.add(QStringLiteral("server"), section, QStringLiteral("서버"), slow ? V::Note : V::Ok,
               slow ? QStringLiteral("로컬 데이터베이스 서버가 응답하지만 느립니다.")
                    : QStringLiteral("로컬 데이터베이스 서버가 실행 중입니다."),
               {QStringLiteral("버전: %1 (%2)").arg(info.serverVersion, info.implementation),
                QStringLiteral("서비스 관리자 버전: %1").arg(info.serviceVersion),
                QStringLiteral("루트 폴더: ") + info.rootDirectory,
                QStringLiteral("응답 시간: %1 ms (한도 %2초)").arg(ms).arg(kServerBoundSeconds)});
}

// The alias file and its definitions of TYRA_SVR; false when the file cannot be read.
bool readAliases(const QString& file, QList<AliasDefinition>& definitions, QString& error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    const QByteArray alias(LocalPaths::AliasName);
    int number = 0;
    // number counts every line from 1, not only definitions, so the reported line is the line in
    // the file.
    for (const QByteArray& line : AliasFile::splitLines(f.readAll())) {
        ++number;
        if (AliasFile::definesAlias(line, alias)) {
            definitions << AliasDefinition{number, QString::fromLocal8Bit(line.mid(line.indexOf('=') + 1)).trimmed()};
        }
    }
    return true;
}

// Adds alias.file, then alias.definition, then alias.target, stopping after the first of them that
// is not Ok. The root comes from the server when it answered, otherwise from the client library.
void checkAlias(TCheckReport& report, const TLocalFindings& found)
{
    const QString section = InstallCheck::AliasSection();
    // A server that refuses everything (two definitions of one alias do that)
    // still has its alias file where the client library's root is.
    const QString root = found.serverUp ? found.rootDirectory : TServerProperties::clientRootDirectory();
    // No root means no alias file path, so the item is Unchecked rather than Problem.
    if (root.isEmpty()) {
        report.add(QStringLiteral("alias.file"), section, QStringLiteral("별칭 파일"), V::Unchecked,
                   QStringLiteral("서버의 루트 폴더를 알 수 없어 별칭 파일을 찾지 못했습니다."));
        return;
    }
    const QString file = LocalPaths::aliasFile(root);
    const QString where = found.serverUp ? QString() : QStringLiteral(" (서버 대신 Firebird 클라이언트의 루트 폴더에서 찾음)");
    QList<AliasDefinition> defs;
    QString error;
    // The existence test comes first so a missing file and an unreadable one get different
    // summaries; for a missing file error stays empty.
    if (!QFileInfo::exists(file) || !readAliases(file, defs, error)) {
        report.add(QStringLiteral("alias.file"), section, QStringLiteral("별칭 파일"), V::Problem,
                   QFileInfo::exists(file) ? QStringLiteral("별칭 파일을 읽을 수 없습니다.")
                                           : QStringLiteral("별칭 파일이 없습니다."),
                   {QStringLiteral("파일: ") + file + where, error.isEmpty() ? QString() : QStringLiteral("오류: ") + error});
        // Drops the empty evidence line added when there is no error text.
        report.items.last().evidence.removeAll(QString());
        return;
    }
    report.add(QStringLiteral("alias.file"), section, QStringLiteral("별칭 파일"), V::Ok,
               QStringLiteral("별칭 파일이 있습니다."), {QStringLiteral("파일: ") + file + where});

    QStringList lines;
    for (const AliasDefinition& d : defs) {
        lines << QStringLiteral("%1행: TYRA_SVR=%2").arg(d.line).arg(d.path);
    }
    // Zero definitions or more than one is a Problem; every definition found is listed with its
    // line number.
    if (defs.size() != 1) {
        report.add(QStringLiteral("alias.definition"), section, QStringLiteral("TYRA_SVR 정의"), V::Problem,
                   defs.isEmpty()
                       ? QStringLiteral("TYRA_SVR 별칭이 없습니다. 로컬 DB 환경의 '저장'으로 만드십시오.")
                       : QStringLiteral("TYRA_SVR가 %1번 정의되어 서버가 모든 별칭을 거부합니다. 로컬 DB 환경의 '저장'으로 "
                                        "하나로 만드십시오.")
                             .arg(defs.size()),
                   lines);
        return;
    }
    report.add(QStringLiteral("alias.definition"), section, QStringLiteral("TYRA_SVR 정의"), V::Ok,
               QStringLiteral("한 번 정의되어 있습니다."), lines);
    const QString target = defs.first().path;
    // isFile, so a path naming a directory counts as missing.
    const bool exists = QFileInfo(target).isFile();
    report.add(QStringLiteral("alias.target"), section, QStringLiteral("데이터베이스 파일"), exists ? V::Ok : V::Problem,
               exists ? QStringLiteral("별칭이 가리키는 파일이 있습니다.")
                      : QStringLiteral("별칭이 가리키는 파일이 없습니다. 로컬 DB 환경에서 데이터베이스를 찾아 저장하십시오."),
               {QStringLiteral("파일: ") + target});
}

// Opens the database, reads the division, then the rows. When opening fails, the division item is
// Unchecked, rowsError explains why, and rowsRead stays false.
void checkDatabase(TCheckReport& report, TLocalPosDatabase& db, TLocalFindings& found)
{
    const QString section = InstallCheck::AliasSection();
    QString error;
    QElapsedTimer t;
    t.start();
    found.databaseOpen = db.open(error);
    const qint64 ms = t.elapsed();
    if (!found.databaseOpen) {
        report.add(QStringLiteral("alias.database"), section, QStringLiteral("데이터베이스 연결"), V::Problem,
                   QStringLiteral("LOCALHOST:TYRA_SVR에 연결할 수 없습니다. 설치 명령도 실행되지 않습니다."),
                   {QStringLiteral("오류: ") + error});
        report.add(QStringLiteral("alias.division"), section, QStringLiteral("구분"), V::Unchecked,
                   QStringLiteral("데이터베이스에 연결되지 않아 확인하지 못했습니다."));
        found.rowsError = QStringLiteral("로컬 데이터베이스에 연결되지 않았습니다.");
        return;
    }
    report.add(QStringLiteral("alias.database"), section, QStringLiteral("데이터베이스 연결"),
               ms > kSlowMs ? V::Note : V::Ok, QStringLiteral("LOCALHOST:TYRA_SVR에 연결됩니다."),
               {QStringLiteral("연결 시간: %1 ms").arg(ms)});

    bool rowFound = false;
    QString division;
    if (!db.readDivision(rowFound, division, error)) {
        report.add(QStringLiteral("alias.division"), section, QStringLiteral("구분"), V::Problem,
                   QStringLiteral("구분(옵션 10025)을 읽을 수 없습니다. POS 데이터베이스가 아닐 수 있습니다."),
                   {QStringLiteral("오류: ") + error});
    } else if (!rowFound) {
        report.add(QStringLiteral("alias.division"), section, QStringLiteral("구분"), V::Problem,
                   QStringLiteral("구분 행(SYSTEM_OPTION_LIST 10025)이 없습니다. 설치 명령이 진행되지 않습니다."));
    } else {
        // An empty DVC_NM counts as a restaurant database, the same as SERVICE.
        found.restaurant = division.isEmpty() || division == QLatin1String("SERVICE");
        const QString evidence = QStringLiteral("SYSTEM_OPTION_LIST 10025 DVC_NM = ")
            + (division.isEmpty() ? QStringLiteral("(비어 있음 — 외식으로 봅니다)") : QLatin1Char('"') + division + QLatin1Char('"'));
        report.add(QStringLiteral("alias.division"), section, QStringLiteral("구분"), found.restaurant ? V::Ok : V::Problem,
                   found.restaurant ? QStringLiteral("외식(SERVICE) 데이터베이스입니다.")
                                    : QStringLiteral("외식 데이터베이스가 아닙니다. 이 데이터베이스로는 설치할 수 없습니다."),
                   {evidence});
    }
    // Rows are read even after a division error or a non-restaurant division; rowsRead and
    // rowsError carry the outcome to the slot items.
    found.rowsRead = db.readRows(found.rows, found.rowsError);
}

} // namespace

namespace InstallCheck {

QString ServerSection()
{
    return QStringLiteral("로컬 데이터베이스 서버");
}

QString AliasSection()
{
    return QStringLiteral("별칭 TYRA_SVR");
}

// The server runs first because checkAlias uses serverUp and rootDirectory; the database is closed
// before returning, so only the findings leave.
TLocalFindings CheckLocal(TCheckReport& report)
{
    TLocalFindings found;
    checkServer(report, found);
    checkAlias(report, found);
    TLocalPosDatabase db;
    checkDatabase(report, db, found);
    db.close();
    return found;
}

} // namespace InstallCheck
