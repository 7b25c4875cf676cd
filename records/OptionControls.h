#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

// Option lists keep one code per item beside its text, at the same index (the
// item's data).
namespace OptionCodes {
void AddItem(QComboBox* box, const QString& text, const QString& code);
QString CodeAt(const QComboBox* box, int index);
} // namespace OptionCodes

// A combo box that announces when its list opens (before it shows, so the
// handler can fill it) and when it has closed (from the event loop, once an
// item picked in the list is the current one). Like the platform's drop-down,
// it opens only while it holds at least one item.
class TDropDownComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    void showPopup() override;
    void hidePopup() override;
    bool isPoppedUp() const { return m_open; }

signals:
    void DropDown();
    void CloseUp();

private:
    bool m_open = false;
};

// The brand field: its text plus the index of a brand picked in the brand dialog.
class TBrandEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

    QString BrandIdx;
};

// A push button whose caption may hold carriage returns as line breaks; text()
// keeps them as they are, painting shows them as lines. While the button is
// disabled it shows its disabled caption instead (when one is set), so a command
// button that cannot be pressed names no command; text() keeps the command.
class TCaptionButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    void setDisabledCaption(const QString& caption);
    // What the button shows now, line breaks as "\n".
    QString shownCaption() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_disabledCaption;
};
