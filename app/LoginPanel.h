#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The login panel: banner with the division label, ID and password boxes and the
// login button. Fixed layout, 421 x 365.
class TLoginPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 421;
    static constexpr int Height = 365;

    explicit TLoginPanel(QWidget* parent = nullptr);

    QLabel* LblPosDivision = nullptr;
    QLineEdit* EditID = nullptr;
    QLineEdit* EditPassword = nullptr;
    QPushButton* BtnLogin = nullptr;
};
