#include "app/U_Main.h"
#include "support/MessageBox.h"
#include "support/SiteSettings.h"
#include "support/VelUtils.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TallyraAuth"));
    QApplication::setApplicationVersion(TVelUtils().GetVersion(QApplication::applicationFilePath()));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tallyra 외식 인증 설치 콘솔"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    QString error;
    if (!SiteSettings::instance().load(SiteSettings::defaultPath(), &error)) {
        TMessageBox::show(nullptr, error, 1);
    }

    TfmTallyraAuthService window;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
    window.show();
    return app.exec();
}
