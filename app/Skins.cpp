/*
 * Sets the two Qt style sheets as literal strings. applyMain dresses a window and everything under
 * it, covering fonts, group frames, read-only edits and status bar labels. applyButton restyles
 * one push button, including its disabled and pressed looks.
 */
#include "app/Skins.h"

#include <QWidget>

namespace Skins {

void applyMain(QWidget* window)
{
    window->setStyleSheet(QStringLiteral(
        "QWidget { font-family: 'NanumGothic', 'NanumBarunGothic', sans-serif; font-size: 12px; }"
        "QGroupBox { font-weight: bold; border: 1px solid #9fb3c8; border-radius: 3px; margin-top: 8px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #2d5b8c; }"
        "QLineEdit[readOnly=\"true\"] { background: #f2f4f7; }"
        "QStatusBar QLabel { padding-left: 3px; }"));
}

void applyButton(QWidget* button)
{
    // The sheet is set on the button itself, so it takes precedence over the sheet it inherits
    // from the window.
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #2d5b8c; color: white; font-weight: bold; border-radius: 4px; }"
        "QPushButton:disabled { background-color: #a9b7c6; color: #eef2f7; }"
        "QPushButton:pressed { background-color: #1f4266; }"));
}

} // namespace Skins
