/*
 * Builds the fixed-size local database group: six read-only line edits and three buttons laid out
 * on a five-row grid. Every field is read-only and changes only through setText from code; each
 * field's tooltip follows its text. The save button spans the alias and database rows beside their
 * search buttons.
 */
#include "localdb/LocalDbPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Five rows of 22 plus four gaps of 4 and the 2-pixel top and bottom margins need 130 pixels,
// within the panel's fixed height of 146.
constexpr int RowHeight = 22;

QLineEdit* field(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setFixedHeight(RowHeight);
    // Click focus keeps Tab from stopping on the read-only fields.
    e->setFocusPolicy(Qt::ClickFocus);
    // Long paths do not fit the field: the whole text shows on hovering.
    QObject::connect(e, &QLineEdit::textChanged, e, [e](const QString& text) { e->setToolTip(text); });
    return e;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption, QLineEdit* buddy)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    // The buddy ties each caption to the field it names.
    l->setBuddy(buddy);
    l->setFixedHeight(RowHeight);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, int height)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(48, height);
    // Without auto-default the button does not become a dialog's default button when focused, so
    // Enter does not press it.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TLocalDbPanel::TLocalDbPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LocalDbPanel"));
    setFixedSize(Width, Height);

    Info1 = field(this, "Info1");
    Info2 = field(this, "Info2");
    Info3 = field(this, "Info3");
    // Info3 shows only the service version number, so it is narrow and centred.
    Info3->setAlignment(Qt::AlignCenter);
    Info3->setFixedWidth(48);
    Info4 = field(this, "Info4");
    Info5 = field(this, "Info5");
    Info6 = field(this, "Info6");

    BtnAliasesSearch = button(this, "BtnAliasesSearch", QStringLiteral("찾기"), RowHeight);
    BtnDBPathSearch = button(this, "BtnDBPathSearch", QStringLiteral("찾기"), RowHeight);
    // 2 × 22 + 4 = 48 pixels: two rows plus the vertical gap between them, matching the two rows
    // the button spans.
    BtnDataBaseSave = button(this, "BtnDataBaseSave", QStringLiteral("저장"), 2 * RowHeight + 4);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 2, 0, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);

    // Columns: caption | field | second caption / search | save
    grid->addWidget(label(this, "LblVersion", QStringLiteral("Version"), Info1), 0, 0);
    grid->addWidget(Info1, 0, 1);
    grid->addWidget(label(this, "LblVerNo", QStringLiteral("Ver No."), Info3), 0, 2, Qt::AlignRight);
    grid->addWidget(Info3, 0, 3);

    grid->addWidget(label(this, "LblImplementation", QStringLiteral("이행"), Info2), 1, 0);
    // Fields without a button beside them span columns 1 to 3.
    grid->addWidget(Info2, 1, 1, 1, 3);

    grid->addWidget(label(this, "LblPath", QStringLiteral("PATH"), Info4), 2, 0);
    grid->addWidget(Info4, 2, 1, 1, 3);

    grid->addWidget(label(this, "LblAliases", QStringLiteral("ALIASES"), Info5), 3, 0);
    grid->addWidget(Info5, 3, 1);
    grid->addWidget(BtnAliasesSearch, 3, 2);

    grid->addWidget(label(this, "LblDBPath", QStringLiteral("DB PATH"), Info6), 4, 0);
    grid->addWidget(Info6, 4, 1);
    grid->addWidget(BtnDBPathSearch, 4, 2);

    // Row 3, column 3, two rows high: beside both the alias and the database row.
    grid->addWidget(BtnDataBaseSave, 3, 3, 2, 1);

    grid->setColumnMinimumWidth(0, 58);
    // Column 1 alone stretches, so the fields take all width left over by captions and buttons.
    grid->setColumnStretch(1, 1);
}
