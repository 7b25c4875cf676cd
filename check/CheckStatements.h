#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The statements the installation check reads with. It only ever reads head
// office and the ERP databases; every value goes through the quoting helper.
namespace CheckSql {

// The local POS database: every store row and every POS row, with their flags.
QString LocalStores();
QString LocalPoses();

// A round trip to head office that touches no table of its.
QString HeadOfficePing();

// The slots head office binds to `computer`, and those named by `extra`
// (store key, POS number) pairs, with what the POS configuration and the
// provisioning need: the slot, its store, brand, franchise and name server.
// A slot whose store, brand, franchise or name server is missing does not
// come back here; SlotKeys lists them all.
QString Slots(const QString& computer, const QList<QPair<QString, QString>>& extra);
QString SlotKeys(const QString& computer, const QList<QPair<QString, QString>>& extra);

// The store row and the POS row of the ERP database behind `link`, one query:
// a column KIND says which ('S' store, 'P' POS). The link must be a plain name.
QString ErpRows(const QString& link, const QString& storeIdx, const QString& posNo);

} // namespace CheckSql
