#include "app/RecordPanel.h"

#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>

namespace {
QGroupBox* group(QWidget* parent, const char* name, const QString& title, const QRect& geometry)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(geometry);
    return g;
}

QLabel* statusPanel(QStatusBar* bar, const char* name, int width, const QString& text)
{
    auto* l = new QLabel(text, bar);
    l->setObjectName(QLatin1String(name));
    l->setFixedWidth(width);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    bar->addWidget(l);
    return l;
}
} // namespace

TRecordPanel::TRecordPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelList"));
    setFixedSize(Width, Height);

    const int middleTop = InstallerHeight;
    const int middleHeight = Height - InstallerHeight - InstallHeight - StatusHeight;
    GroupInstaller = group(this, "GroupInstaller", QStringLiteral("설치자 정보"), QRect(0, 0, Width, InstallerHeight));
    GroupAuthInfo = group(this, "GroupAuthInfo", QStringLiteral("인증 정보"), QRect(0, middleTop, Width, middleHeight));
    GroupInstallInfo = group(this, "GroupInstallInfo", QStringLiteral("설치 정보"),
                             QRect(0, middleTop + middleHeight, Width, InstallHeight));

    bsSkinStatusBar1 = new QStatusBar(this);
    bsSkinStatusBar1->setObjectName(QStringLiteral("bsSkinStatusBar1"));
    bsSkinStatusBar1->setSizeGripEnabled(false);
    bsSkinStatusBar1->setGeometry(0, Height - StatusHeight, Width, StatusHeight);
    ServerStatusPanel1 = statusPanel(bsSkinStatusBar1, "ServerStatusPanel1", 64, QStringLiteral("서버 OFF"));
    AutoSleepPanel = statusPanel(bsSkinStatusBar1, "AutoSleepPanel", 128, QStringLiteral("자동종료 : 00:00:00"));
}
