#pragma once

class QWidget;

// The console's two skins: the main one for the window, its controls and the
// message boxes, the second one for the large buttons of the record panel.
namespace Skins {
void applyMain(QWidget* window);
void applyButton(QWidget* button);
} // namespace Skins
