#pragma once

// A statement on the stand-in: every row arrives with the answer to exec, so
// size() is exact and the result can be walked in any direction. The answer is
// kept as its bytes came; a value is decoded when it is read, and handle()
// offers the rows packed (TPackedRowsPtr) to a reader that keeps them all.

#include "headoffice/protocol/PackedResult.h"
#include "support/PackedRows.h"

#include <QList>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>

namespace headoffice {

class HeadOfficeDriver;

class HeadOfficeResult : public QSqlResult
{
public:
    explicit HeadOfficeResult(const HeadOfficeDriver* driver);

    QVariant handle() const override;

protected:
    QVariant data(int field) override;
    bool isNull(int field) override;
    bool reset(const QString& query) override;
    bool prepare(const QString& query) override;
    bool exec() override;
    bool fetch(int index) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;
    void detachFromResultSet() override;

private:
    bool run(const QString& sql, bool withBinds);
    void clearRows();
    HeadOfficeDriver* ownDriver() const;
    // The value of a field of the current row; null when there is none.
    const char* valueAt(int field);

    QSqlRecord m_record;
    protocol::PackedResult m_rows;
    // Where each value of row m_indexedRow starts.
    QList<const char*> m_fieldAt;
    qsizetype m_indexedRow = -1;
};

} // namespace headoffice
