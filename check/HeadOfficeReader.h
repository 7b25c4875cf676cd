#pragma once

#include "check/LocalPosDatabase.h"
#include "commands/InstallRecord.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class TOraSession;

// A slot as head office has it committed.
struct THoSlot
{
    QString idx;
    int state = 0;
    QString owner;    // OWNER_COMPUTER, empty when bound to none
    QString storeIdx;
    QString posNo;
    // False when head office lacks the slot's store, brand, franchise or name
    // server: then `record` holds only the keys.
    bool detailed = false;
    int hardwareType = 0; // POS_VERSION_MAJOR
    TInstallRecord record;
};

// The store row and the POS row behind the slot's database link.
struct TErpRows
{
    bool read = false;
    QString error;
    std::optional<TRowFlags> store;
    std::optional<TRowFlags> pos;
};

// What the check reads of head office, through the session it is given. It
// only reads. Every statement goes through the session, so a lost connection
// is seen there too; the time spent waiting for the answers is summed up.
class THeadOfficeReader
{
public:
    explicit THeadOfficeReader(TOraSession* session);

    bool ping(qint64& ms, QString& error);
    // Names of the slot states (TYRA_CONFIRM).
    bool stateNames(QHash<int, QString>& names, QString& error);
    // The slots bound to `computer` and those named by `extra` (store, POS).
    bool readSlots(const QString& computer, const QList<QPair<QString, QString>>& extra, QList<THoSlot>& result,
               QString& error);
    TErpRows erpRows(const THoSlot& slot);

    qint64 elapsedMs() const { return m_elapsedNs / 1000000; }

private:
    TOraSession* m_session = nullptr;
    qint64 m_elapsedNs = 0;
};
