// Benchmarks of the record query on a large generated world. They measure; they
// assert nothing about time.

#include "ConsoleStatements.h"

#include "headoffice/schema/DemoWorld.h"

#include <QTemporaryDir>
#include <QTest>

using namespace headoffice;
using namespace consolesql;

// Each benchmark opens its own Session over the world built once in initTestCase, and builds its
// SQL text outside QBENCHMARK so that only execution is timed.
class BenchRecordQuery : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    StoreConfig m_config;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // When the environment variable is set, its integer value is the slot count, and Qt reads
        // a value that isn't an integer as 0; otherwise 20000 slots are generated.
        const int slotCount = qEnvironmentVariableIsSet("TALLYRA_BENCH_SLOTS") ? qEnvironmentVariableIntValue("TALLYRA_BENCH_SLOTS")
                                                                               : 20000;
        m_config = createLargeWorld(m_dir.path(), slotCount);
    }

    void wholeTree()
    {
        Session s(m_config);
        RecordFilter f;
        f.vendorIdx = QStringLiteral("V0100");
        const QString sql = recordQuery(f);
        qsizetype rows = 0;
        // rows keeps the count of the last iteration only, and the check after the loop confirms
        // that the filter matched something.
        QBENCHMARK {
            rows = s.execute(sql).rows.size();
        }
        QVERIFY(rows > 1000);
    }

    void storeNameFilter()
    {
        Session s(m_config);
        RecordFilter f;
        f.vendorIdx = QStringLiteral("V0100");
        f.storeName = QStringLiteral("매장 0001");
        const QString sql = recordQuery(f);
        qsizetype rows = 0;
        QBENCHMARK {
            rows = s.execute(sql).rows.size();
        }
        QVERIFY(rows > 0);
    }

    void suggestions()
    {
        Session s(m_config);
        RecordFilter f;
        f.vendorIdx = QStringLiteral("V0100");
        f.storeName = QStringLiteral("대량");
        const QString sql = suggestionQuery(f);
        // The result is discarded: only the time of the suggestion query is measured, and nothing
        // is checked.
        QBENCHMARK {
            s.execute(sql);
        }
    }
};

QTEST_GUILESS_MAIN(BenchRecordQuery)
#include "tst_recordquerybench.moc"
