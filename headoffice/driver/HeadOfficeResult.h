#pragma once

// A statement on the stand-in: every row arrives with the answer to exec, so
// size() is exact and the result can be walked in any direction.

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

    QSqlRecord m_record;
    // Each column's type, which its NULLs carry.
    QList<QMetaType> m_types;
    QList<QVariantList> m_rows;
    qint64 m_rowsAffected = -1;
};

} // namespace headoffice
