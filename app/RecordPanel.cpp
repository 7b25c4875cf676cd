/*
 * Builds the record panel as a fixed-size widget of three full-width group boxes stacked top to
 * bottom, with heights taken from the class constants and a strip left free at the bottom.
 */
#include "app/RecordPanel.h"

#include <QGroupBox>

namespace {
// Each group is parented to the panel, which owns it. It is named so that other code can find it
// by object name.
QGroupBox* group(QWidget* parent, const char* name, const QString& title, const QRect& geometry)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(geometry);
    return g;
}
} // namespace

TRecordPanel::TRecordPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelList"));
    setFixedSize(Width, Height);

    const int middleTop = InstallerHeight;
    // The middle height is 636 - 173 - 197 - 21 = 245. The auth group spans y 173 to 418 and the
    // install group spans 418 to 615, leaving the last 21 pixels for the status bar.
    const int middleHeight = Height - InstallerHeight - InstallHeight - StatusHeight;
    GroupInstaller = group(this, "GroupInstaller", QStringLiteral("설치자 정보"), QRect(0, 0, Width, InstallerHeight));
    GroupAuthInfo = group(this, "GroupAuthInfo", QStringLiteral("인증 정보"), QRect(0, middleTop, Width, middleHeight));
    GroupInstallInfo = group(this, "GroupInstallInfo", QStringLiteral("설치 정보"),
                             QRect(0, middleTop + middleHeight, Width, InstallHeight));
}
