/*
 * Reads the POS configuration values under the hardware-type registry keys and turns them into
 * report text and comparisons. The value names, and which of them are hex-split, come from
 * PosConfiguration for a default-constructed TInstallRecord. Read keeps each value's exact bytes
 * and Display renders one value for people. Differing, SameValues and Evidence compare stored
 * bytes with what PosConfiguration would store for a given record.
 */
#include "check/RegistryValues.h"

#include "commands/KXRegEdit.h"
#include "commands/PosConfiguration.h"
#include "platform/HexSplit.h"
#include "platform/Registry.h"
#include "records/RecordDetails.h"

namespace reg = platform::registry;

namespace {

bool isHexSplit(const QByteArray& text)
{
    // Accepts only an even count of upper-case hex digits: "4A" passes, while "4a" and "4A0" fail.
    if (text.size() % 2 != 0) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

QList<PosConfiguration::Value> specs()
{
    // Callers without a record use only the names and hexSplit flags of this list, so an empty
    // record suffices.
    return PosConfiguration::Values(TInstallRecord());
}

} // namespace

namespace RegistryValues {

QStringList Keys()
{
    return {RecordDetails::RegistryKeyFor(0), RecordDetails::RegistryKeyFor(3), RecordDetails::RegistryKeyFor(4)};
}

QString ShortName(const QString& key)
{
    // Takes the text after the last backslash; a key without any backslash comes back whole.
    return key.section(QLatin1Char('\\'), -1);
}

TKeyState Read(const QString& key)
{
    TKeyState state;
    state.key = key;
    const std::string path = key.toUtf8().toStdString();
    state.exists = reg::keyExists(path);
    if (!state.exists) {
        return state;
    }
    for (const PosConfiguration::Value& v : specs()) {
        std::string data;
        // A value that does not read Ok is left out of the map, and later code counts it as
        // missing.
        if (reg::readString(path, v.name.toStdString(), data) == reg::Status::Ok) {
            state.values.insert(v.name, QByteArray(data.data(), qsizetype(data.size())));
        }
    }
    return state;
}

QString Display(const QString& name, const QByteArray& stored)
{
    if (name == QLatin1String("SVRPD")) {
        return QStringLiteral("********");
    }
    if (name == QLatin1String("SVRUR")) {
        return QStringLiteral("(계정 이름은 적지 않습니다)");
    }
    QByteArray text = stored;
    // Everything from the first NUL on is dropped. A value with no NUL gets a note appended to the
    // shown text.
    const qsizetype nul = text.indexOf('\0');
    const bool terminated = nul >= 0;
    if (terminated) {
        text.truncate(nul);
    }
    bool hex = false;
    // A name counts as hex-split if any spec of that name says so.
    for (const PosConfiguration::Value& v : specs()) {
        hex |= v.name == name && v.hexSplit;
    }
    QString shown;
    bool decoded = false;
    if (hex) {
        if (!isHexSplit(text)) {
            return QStringLiteral("(hex 분할 형식이 아님)");
        }
        const std::string bytes = platform::hexUnsplit(std::string_view(text.constData(), text.size()));
        shown = TKXRegEdit::fromAnsiBytes(QByteArray(bytes.data(), qsizetype(bytes.size())), &decoded);
    } else {
        shown = TKXRegEdit::fromAnsiBytes(text, &decoded);
    }
    // Both branches convert from ANSI bytes and report whether every byte decoded. If any byte
    // fails, a fixed message replaces the text.
    if (!decoded) {
        return QStringLiteral("(코드 페이지 949의 글자가 아닌 바이트)");
    }
    return QLatin1Char('"') + shown + QLatin1Char('"') + (terminated ? QString() : QStringLiteral(" (끝 NUL 없음)"));
}

QStringList Differing(const TKeyState& state, const TInstallRecord& record)
{
    QStringList names;
    for (const PosConfiguration::Value& v : PosConfiguration::Values(record)) {
        // A value absent from the key counts as differing, so a key that does not exist lists
        // every name.
        if (!state.values.contains(v.name) || state.values.value(v.name) != PosConfiguration::StoredBytes(v)) {
            names << v.name;
        }
    }
    return names;
}

bool SameValues(const TInstallRecord& a, const TInstallRecord& b)
{
    const QList<PosConfiguration::Value> va = PosConfiguration::Values(a);
    const QList<PosConfiguration::Value> vb = PosConfiguration::Values(b);
    // Values are paired by their position in the two lists, not by name.
    for (qsizetype i = 0; i < va.size(); ++i) {
        if (PosConfiguration::StoredBytes(va[i]) != PosConfiguration::StoredBytes(vb[i])) {
            return false;
        }
    }
    return true;
}

QStringList Evidence(const TKeyState& state, const TInstallRecord* record)
{
    QStringList lines;
    // Without a record the default spec list is used, and the lines carry no comparison.
    const QList<PosConfiguration::Value> expected = record ? PosConfiguration::Values(*record) : specs();
    for (const PosConfiguration::Value& v : expected) {
        // Names are padded to five characters so that the " = " columns line up.
        const QString name = v.name.leftJustified(5);
        const bool present = state.values.contains(v.name);
        QString line = name + QStringLiteral(" = ")
            + (present ? Display(v.name, state.values.value(v.name)) : QStringLiteral("(값 없음)"));
        if (record) {
            const bool same = present && state.values.value(v.name) == PosConfiguration::StoredBytes(v);
            if (same) {
                line += QStringLiteral("  일치");
            } else {
                line += QStringLiteral("  다름 — 본사: ") + Display(v.name, PosConfiguration::StoredBytes(v));
            }
        }
        lines << line;
    }
    return lines;
}

} // namespace RegistryValues
