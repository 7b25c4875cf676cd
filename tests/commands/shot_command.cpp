// Screenshots of the command's message boxes (not a test): each outcome is
// produced on the demo world first (boxes answered and recorded), then shown
// again as the installer sees it and grabbed. Run under a virtual display,
// holding the shared Firebird lock:
//
//   flock /tmp/tallyra-firebird.lock xvfb-run -a -s '-screen 0 1280x1024x24' build/tests/commands/shot_command DIR
#include "CommandWorld.h"

#include "app/U_Main.h"
#include "check/HeadOfficeReader.h"
#include "commands/KXRegEdit.h"
#include "commands/LocalWork.h"
#include "commands/PosConfiguration.h"
#include "support/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {
struct Shot
{
    const char* name;
    QString text;
    QString detail;
};

// The last box of a press, with its details.
Shot last(const char* name)
{
    return {name, TMessageBox::shownTexts().value(TMessageBox::shownTexts().size() - 1),
            TMessageBox::shownDetails().value(TMessageBox::shownDetails().size() - 1)};
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    TMessageBox::setAutoAnswer(true);
    QList<Shot> shots;
    {
        // Another brand's configuration on the Default key: the install is refused.
        CommandWorld world;
        if (!world.start() || !world.login()) {
            std::fprintf(stderr, "shot_command: no demo world: %s\n", qPrintable(world.reason()));
            return 2;
        }
        QList<THoSlot> found;
        QString error;
        THeadOfficeReader(world.ho().session()).readSlots(CommandWorld::kComputer, {}, found, error);
        TKXRegEdit reg;
        reg.setREGKEY(QStringLiteral("CompanyName\\ProgramName\\Default"));
        for (const THoSlot& s : found) {
            if (s.idx == QLatin1String("A0013")) {
                PosConfiguration::Write(reg, s.record);
            }
        }
        world.select(QStringLiteral("A0001"));
        world.press();
        shots << last("command-key-refused.png");
        // A local row held by another program: the command gives up and is undone.
        reg.ExecEraseKey(true);
        world.localExec(QStringLiteral("INSERT INTO CM_STORE (STORE_CD, STORE_NM, USE_YN, SEND_YN) VALUES ('S0001', 'x', 'N', 'N')"));
        world.holdLocalLock(QStringLiteral("UPDATE CM_STORE SET BIGO='pos' WHERE STORE_CD='S0001'"));
        world.press();
        world.releaseLocalLock();
        shots << last("command-local-locked.png");
        // Committed, the registry refused: pointed at the installation check.
        QFile blocker(world.registryRoot() + QStringLiteral("/HKEY_LOCAL_MACHINE"));
        QDir(world.registryRoot() + QStringLiteral("/HKEY_LOCAL_MACHINE")).removeRecursively();
        blocker.open(QIODevice::WriteOnly);
        blocker.close();
        world.press();
        shots << last("command-registry-refused.png");
        QFile::remove(blocker.fileName());
        // Return-removal that erased the key.
        reg.setREGKEY(QStringLiteral("CompanyName\\ProgramName\\Did"));
        reg.ExecWriteString(QStringLiteral("OLD"), QStringLiteral("x"));
        world.filterState(QStringLiteral("9"));
        world.select(QStringLiteral("A0005"));
        world.press();
        shots << last("command-return-removal.png");
    }
    TMessageBox::setAutoAnswer(false);
    for (const Shot& shot : shots) {
        std::printf("%s\n%s\n[%s]\n\n", shot.name, qPrintable(shot.text), qPrintable(shot.detail));
        QTimer::singleShot(400, [&shot, &out] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->grab().save(out.filePath(QLatin1String(shot.name)));
                box->close();
            }
        });
        TMessageBox::show(nullptr, shot.text, 1, shot.detail);
    }
    return 0;
}
