#pragma once

#include "commands/InstallRecord.h"

#include <QString>

// The statements that provision a store and its POS slot, built from fixed
// fragments with every value through the one quoting helper. The local POS
// database keys a store by STORE_CD (holding head office's STORE_IDX); the
// ERP database behind a link keys it by STORE_IDX.
//
// Builders that write the store password take it as an argument, so the same
// statement can be built again with a mask for a trace.
namespace LocalSql {

QString Division();
QString StoreCount(const TInstallRecord& r);
QString PosCount(const TInstallRecord& r);
QString StoreInsert(const TInstallRecord& r, const QString& storePassword);
QString StoreActivate(const TInstallRecord& r);
QString PosInsert(const TInstallRecord& r);
QString PosActivate(const TInstallRecord& r);
QString StoreRelease(const TInstallRecord& r);
QString PosRelease(const TInstallRecord& r);
// How many other POS rows of the record's store are in use.
QString OtherPosInUse(const TInstallRecord& r);

} // namespace LocalSql

namespace ErpSql {

// Whether a link name can stand in a statement as it is: letters, digits and
// _ $ # . only. The empty name is let through, so the database reports it.
bool IsPlainLinkName(const QString& link);

QString StoreCount(const TInstallRecord& r);
QString PosCount(const TInstallRecord& r);
QString StoreInsert(const TInstallRecord& r, const QString& storePassword);
QString StoreActivate(const TInstallRecord& r);
QString PosInsert(const TInstallRecord& r);
QString PosActivate(const TInstallRecord& r);
QString StoreRelease(const TInstallRecord& r);
QString PosRelease(const TInstallRecord& r);
QString OtherPosInUse(const TInstallRecord& r);

} // namespace ErpSql
