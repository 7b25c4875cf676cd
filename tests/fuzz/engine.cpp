// The stand-in's engine on the demo world: any statement, run in a transaction
// that is rolled back, so every input meets the same world. Oracle errors are
// answers; a crash, a hang or undefined behaviour is a finding.
#include "headoffice/engine/Engine.h"
#include "headoffice/schema/DemoWorld.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_world;
std::unique_ptr<headoffice::Session> g_session;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_world = std::make_unique<QTemporaryDir>();
    try {
        g_session = std::make_unique<headoffice::Session>(headoffice::createDemoWorld(g_world->path()));
        // A statement that would run without end stops at the engine's own
        // limit, well inside the fuzzer's time-out for one input.
        headoffice::SessionLimits limits;
        limits.statementMs = 1000;
        limits.lockWaitMs = 1000;
        g_session->setLimits(limits);
    } catch (const headoffice::OraError& e) {
        std::fprintf(stderr, "no demo world: %s\n", qPrintable(e.text()));
        std::abort();
    }
    std::atexit([] {
        g_session.reset();
        g_world.reset();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString statement = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        g_session->begin();
    } catch (const headoffice::OraError&) {
        g_session->rollback();
        g_session->begin();
    }
    try {
        (void)g_session->execute(statement);
    } catch (const headoffice::OraError&) {
    }
    g_session->rollback();
    return 0;
}
