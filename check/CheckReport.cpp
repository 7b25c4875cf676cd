/*
 * Builds and renders the installation-check report. add keeps items in the order given and stores
 * each offered repair in a separate list, with the item holding that repair's index. Counts of
 * each verdict drive both exitCode and summaryLine. text lays the items out as plain text, grouped
 * under a section header.
 */
#include "check/CheckReport.h"

QString VerdictText(CheckVerdict verdict)
{
    switch (verdict) {
    case CheckVerdict::Ok:
        return QStringLiteral("정상");
    case CheckVerdict::Note:
        return QStringLiteral("주의");
    case CheckVerdict::Problem:
        return QStringLiteral("이상");
    case CheckVerdict::Unchecked:
        return QStringLiteral("확인 불가");
    }
    return {};
}

void TCheckReport::add(const QString& key, const QString& section, const QString& title, CheckVerdict verdict,
                       const QString& summary, const QStringList& evidence, const std::optional<TCheckRepair>& repair)
{
    TCheckItem item;
    item.key = key;
    item.section = section;
    item.title = title;
    item.verdict = verdict;
    item.summary = summary;
    item.evidence = evidence;
    if (repair) {
        // The index is taken before appending, so it equals the repair's position in repairs.
        // Items without a repair keep their default, which text skips unless it is 0 or more.
        item.repair = int(repairs.size());
        repairs << *repair;
    }
    items << item;
}

// The pointer refers into items and may become invalid after a later add.
const TCheckItem* TCheckReport::find(const QString& key) const
{
    for (const TCheckItem& item : items) {
        if (item.key == key) {
            return &item;
        }
    }
    return nullptr;
}

int TCheckReport::count(CheckVerdict verdict) const
{
    int n = 0;
    for (const TCheckItem& item : items) {
        n += item.verdict == verdict ? 1 : 0;
    }
    return n;
}

// A fatal error outranks everything and gives 2. Any Problem or Unchecked item gives 1, while
// notes alone still give 0.
int TCheckReport::exitCode() const
{
    if (!fatalError.isEmpty()) {
        return 2;
    }
    return count(CheckVerdict::Problem) + count(CheckVerdict::Unchecked) > 0 ? 1 : 0;
}

QString TCheckReport::summaryLine() const
{
    if (!fatalError.isEmpty()) {
        return QStringLiteral("점검을 실행하지 못했습니다: ") + fatalError;
    }
    const int problems = count(CheckVerdict::Problem);
    const int unchecked = count(CheckVerdict::Unchecked);
    const int notes = count(CheckVerdict::Note);
    if (problems + unchecked == 0) {
        QString line = QStringLiteral("정상: 이 컴퓨터는 본사의 기록대로 설치되어 있습니다.");
        if (notes > 0) {
            line += QStringLiteral(" (주의 %1건)").arg(notes);
        }
        return line;
    }
    // For example, 2 problems, 0 unchecked, 1 note and 3 repairs give "이상 2건, 주의 1건 — 수리할 수 있는 항목
    // 3건". The repair count is shown only in this branch.
    QStringList parts;
    if (problems > 0) {
        parts << QStringLiteral("이상 %1건").arg(problems);
    }
    if (unchecked > 0) {
        parts << QStringLiteral("확인 불가 %1건").arg(unchecked);
    }
    if (notes > 0) {
        parts << QStringLiteral("주의 %1건").arg(notes);
    }
    QString line = parts.join(QStringLiteral(", "));
    if (!repairs.isEmpty()) {
        line += QStringLiteral(" — 수리할 수 있는 항목 %1건").arg(repairs.size());
    }
    return line;
}

QStringList TCheckReport::wrongItems() const
{
    QStringList out;
    for (const TCheckItem& item : items) {
        // Uses the same two verdicts that make exitCode return 1.
        if (item.verdict == CheckVerdict::Problem || item.verdict == CheckVerdict::Unchecked) {
            out << item.section + QStringLiteral(": ") + item.title;
        }
    }
    return out;
}

QString TCheckReport::text() const
{
    QString t;
    const auto line = [&t](const QString& s) { t += s + QLatin1Char('\n'); };
    line(QStringLiteral("Tallyra 설치 점검 보고서"));
    line(QStringLiteral("컴퓨터    : ") + computerName);
    line(QStringLiteral("점검 시각 : ") + startedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (!appVersion.isEmpty()) {
        line(QStringLiteral("콘솔 버전 : ") + appVersion);
    }
    line(QStringLiteral("점검 시간 : %1 ms (그중 본사 응답 %2 ms)").arg(elapsedMs).arg(headOfficeMs));
    line(QStringLiteral("결과      : ") + summaryLine());

    QString section;
    const QString indent(QStringLiteral("             "));
    // A header is printed whenever the section differs from the previous item's. Items must
    // therefore be added grouped by section, or a section appears twice. The first items get no
    // header if their section is empty.
    for (const TCheckItem& item : items) {
        if (item.section != section) {
            section = item.section;
            line(QString());
            line(QLatin1Char('[') + section + QLatin1Char(']'));
        }
        // Prints each item as "  [정상] title: summary", with evidence lines and the repair's
        // description indented thirteen spaces beneath it.
        QString head = QStringLiteral("  %1 %2: %3").arg(QLatin1Char('[') + VerdictText(item.verdict) + QLatin1Char(']'),
                                                        item.title, item.summary);
        line(head);
        for (const QString& e : item.evidence) {
            line(indent + e);
        }
        if (item.repair >= 0) {
            line(indent + QStringLiteral("수리: ") + repairs[item.repair].description);
        }
    }
    return t;
}
