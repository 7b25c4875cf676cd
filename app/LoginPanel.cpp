/*
 * Builds the fixed-size login panel. A blue banner holds the division label, a light background
 * holds the ID and password boxes, and a white strip holds the centred login button, above the
 * space left for the status bar. Every widget is parented to the panel or one of its parts, and
 * the panel's public pointers are set here.
 */
#include "app/LoginPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The label is parented, so no pointer to it needs to be kept.
QLabel* label(QWidget* parent, const QString& text, const QRect& geometry)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}
} // namespace

TLoginPanel::TLoginPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelLogin"));
    setFixedSize(Width, Height);

    // Banner across the top with the division label centred on it.
    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("ImageBanner"));
    banner->setGeometry(0, 0, Width, 52);
    banner->setAutoFillBackground(true);
    banner->setStyleSheet(QStringLiteral("#ImageBanner { background-color: #2d5b8c; }"));
    LblPosDivision = new QLabel(banner);
    LblPosDivision->setObjectName(QStringLiteral("LblPosDivision"));
    LblPosDivision->setGeometry(0, 0, Width, 52);
    LblPosDivision->setAlignment(Qt::AlignCenter);
    LblPosDivision->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 15px;"));

    // Background below the banner.
    auto* background = new QWidget(this);
    background->setObjectName(QStringLiteral("ImageBackground"));
    // The background is 365 - 52 - 60 - 21 = 232 high and ends where the strip begins.
    background->setGeometry(0, 52, Width, Height - 52 - StripHeight - StatusHeight);
    background->setStyleSheet(QStringLiteral("#ImageBackground { background-color: #eef2f7; }"));

    label(background, QStringLiteral("ID"), QRect(110, 90, 70, 20));
    label(background, QStringLiteral("비밀번호"), QRect(110, 125, 70, 21));

    EditID = new QLineEdit(background);
    EditID->setObjectName(QStringLiteral("EditID"));
    EditID->setGeometry(190, 90, 121, 20);

    EditPassword = new QLineEdit(background);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setGeometry(190, 125, 121, 21);
    EditPassword->setEchoMode(QLineEdit::Password);

    // White strip with the login button, above the status bar.
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("PanelLoginBottom"));
    // The strip starts at 365 - 21 - 60 = 284, which leaves the bottom 21 pixels for the window's
    // status bar.
    strip->setGeometry(0, Height - StatusHeight - StripHeight, Width, StripHeight);
    strip->setStyleSheet(QStringLiteral("#PanelLoginBottom { background-color: white; }"));
    BtnLogin = new QPushButton(QStringLiteral("로그인"), strip);
    BtnLogin->setObjectName(QStringLiteral("BtnLogin"));
    // Centred: x = (421 - 75) / 2 = 173, and y = (60 - 45) / 2 = 7 inside the strip.
    BtnLogin->setGeometry((Width - 75) / 2, (StripHeight - 45) / 2, 75, 45);

    setTabOrder(EditID, EditPassword);
    setTabOrder(EditPassword, BtnLogin);
}
