#pragma once

// A statement's rows written into the answer's frame as the engine reads
// them: text goes from SQLite's bytes to the wire without becoming a QString,
// a date from its stored text to its wall-clock fields without a QDateTime.

#include "headoffice/engine/Engine.h"
#include "headoffice/protocol/Messages.h"

namespace headoffice {

class ResultStream : public RowSink
{
public:
    ResultStream() = default;
    // Writes into `buffer` (an earlier answer's, sent and done with): a
    // connection listing the same rows again reuses its memory.
    explicit ResultStream(QByteArray buffer) { m_frame.reuse(std::move(buffer)); }

    void start(const QStringList& columns) override { m_frame.start(columns); }
    void row(const ValueRef* values, int count) override;

    // The answer's frame for the statement's result: its rows as written,
    // or, for a statement without rows (DML, a block), the result as it is.
    QByteArray finish(const ExecResult& result);

private:
    protocol::ResultFrame m_frame;
};

} // namespace headoffice
