#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// The local database fields and buttons of the installer group: the server's
// version texts, root directory, alias file and database path, with the search and
// save buttons. The fields are read-only: only the environment fills them.
//
// Fixed size (Width x Height) so the main window can place it in the right half of
// its 881 x 173 group.
class TLocalDbPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Width = 430;
    static constexpr int Height = 146;

    explicit TLocalDbPanel(QWidget* parent = nullptr);

    QLineEdit* Info1;
    QLineEdit* Info2;
    QLineEdit* Info3;
    QLineEdit* Info4;
    QLineEdit* Info5;
    QLineEdit* Info6;
    QPushButton* BtnAliasesSearch;
    QPushButton* BtnDBPathSearch;
    QPushButton* BtnDataBaseSave;
};
