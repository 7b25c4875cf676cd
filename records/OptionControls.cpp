/*
 * Combo boxes that keep a code beside each item, a combo box that reports when its list opens and
 * closes, and a push button that paints a caption other than its text. In the combo box, the
 * m_open flag pairs each DropDown with exactly one CloseUp.
 */
#include "records/OptionControls.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace OptionCodes {

void AddItem(QComboBox* box, const QString& text, const QString& code)
{
    box->addItem(text, code);
}

QString CodeAt(const QComboBox* box, int index)
{
    // An index of -1, which currentIndex() gives for an empty box, yields an empty code.
    if (index < 0 || index >= box->count()) {
        return {};
    }
    return box->itemData(index).toString();
}

} // namespace OptionCodes

void TDropDownComboBox::showPopup()
{
    if (m_open || count() == 0) {
        return;
    }
    m_open = true;
    emit DropDown();
    // The DropDown handler may have emptied the list, so the count is checked again.
    if (count() == 0) {
        // Nothing to offer: the list closes again at once.
        m_open = false;
        emit CloseUp();
        return;
    }
    QComboBox::showPopup();
}

void TDropDownComboBox::hidePopup()
{
    QComboBox::hidePopup();
    if (m_open) {
        m_open = false;
        // The list hides before the picked item becomes current; announce the
        // close once the pick has landed.
        QMetaObject::invokeMethod(this, [this] { emit CloseUp(); }, Qt::QueuedConnection);
    }
}

namespace {
QString lineBreaks(const QString& text)
{
    // "A\r\nB" and "A\rB" both become "A\nB"; CRLF is replaced first so it gives one line break,
    // not two.
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}
} // namespace

void TCaptionButton::setDisabledCaption(const QString& caption)
{
    m_disabledCaption = caption;
    update();
}

QString TCaptionButton::shownCaption() const
{
    if (!isEnabled() && !m_disabledCaption.isEmpty()) {
        return m_disabledCaption;
    }
    return lineBreaks(text());
}

void TCaptionButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownCaption();
    p.drawControl(QStyle::CE_PushButton, option);
}
