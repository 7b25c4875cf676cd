// The stand-in's tokenizer and Oracle-to-SQLite rewriter on any statement text.
// Both may refuse a statement (OraError); nothing else may happen.
#include "headoffice/engine/Engine.h"
#include "headoffice/engine/SqlRewriter.h"
#include "headoffice/engine/SqlTokens.h"

namespace sql = headoffice::sql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    sql::RewriteContext ctx;
    // One link that exists, as the demo world has, and tables with a few columns.
    ctx.hasLink = [](const QString& link) { return link == QLatin1String("ERP_SEOUL"); };
    ctx.columnsOf = [](const QString&, const QString&) {
        return QStringList{QStringLiteral("STORE_CD"), QStringLiteral("POS_NO"), QStringLiteral("USE_YN")};
    };
    try {
        (void)sql::rewrite(sql::tokenize(text), ctx);
    } catch (const headoffice::OraError&) {
    }
    return 0;
}
