// Screenshots of the installation check (not a test): the record panel with
// its button, the view on a computer set up right, the view with drift and the
// view after its repair. Run under a virtual display:
//
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/tests/check/shot_check DIR
#include "CheckWorld.h"

#include "app/U_Main.h"
#include "check/U_InstallCheck.h"
#include "commands/KXRegEdit.h"
#include "platform/HexSplit.h"
#include "platform/Registry.h"
#include "support/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>

#include <cstdio>

namespace reg = platform::registry;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    TMessageBox::setAutoAnswer(true);
    CheckWorld world;
    const auto shot = [&out](QWidget& w, const char* name) {
        QApplication::processEvents();
        w.grab().save(out.filePath(QLatin1String(name)));
    };
    // The demo world as it comes: head office has slots installed on this
    // computer that the fresh POS database and registry know nothing of.
    if (!world.start() || !world.login()) {
        std::fprintf(stderr, "shot_check: cannot set up the demo world: %s\n", qPrintable(world.reason()));
        return 2;
    }
    world.openView([&](TfmInstallCheck& view) {
        shot(view, "check-demo-fresh.png");
        std::printf("%s\n", qPrintable(view.report().text()));
    });
    if (!world.installClean()) {
        std::fprintf(stderr, "shot_check: cannot install a slot\n");
        return 2;
    }
    shot(world.window(), "check-record-panel.png");
    world.openView([&](TfmInstallCheck& view) { shot(view, "check-clean.png"); });

    world.localExec(QStringLiteral("DELETE FROM SS_MASTER"));
    const QByteArray stale = TKXRegEdit::ansiBytes(QStringLiteral("10.20.9.99"));
    reg::writeString("CompanyName\\ProgramName\\Default", "SVR",
                     platform::hexSplit(std::string_view(stale.constData(), stale.size())) + std::string(1, '\0'));
    reg::writeString("CompanyName\\ProgramName\\Kds", "BC", std::string("B001\0", 5));
    world.openView([&](TfmInstallCheck& view) {
        shot(view, "check-drift.png");
        view.BtnRepair->click();
        shot(view, "check-repaired.png");
    });
    std::printf("%s\n", qPrintable(TMessageBox::shownTexts().join(QStringLiteral("\n---\n"))));
    return 0;
}
