#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The login panel: banner with the division label, ID and password boxes and the
// login button. Fixed layout, 421 x 365; the window's status bar lies over the
// bottom edge, below the button's strip.
class TLoginPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 421;
    static constexpr int Height = 365;
    static constexpr int StatusHeight = 21;
    static constexpr int StripHeight = 60;

    explicit TLoginPanel(QWidget* parent = nullptr);

    QLabel* LblPosDivision = nullptr;
    QLineEdit* EditID = nullptr;
    QLineEdit* EditPassword = nullptr;
    QPushButton* BtnLogin = nullptr;
};
