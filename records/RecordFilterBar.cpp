/*
 * Lays out the installer's read-only identity fields and the record-list filters in the left part
 * of the installer group, at fixed pixel positions, and reads them back as a
 * RecordStatement::Filters. The widgets hold the filter state. filters() takes a snapshot of their
 * current text, indexes and option codes each time a statement is built. The controller connects
 * the widgets' signals; this struct only creates and positions them.
 */
#include "records/RecordFilterBar.h"

#include "records/OptionControls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Rows are 28 px apart and 22 px tall, starting at y = 24; for example, row 2 sits at 24 + 56 =
// 80.
constexpr int RowTop = 24;
constexpr int RowStep = 28;
constexpr int RowHeight = 22;

int rowY(int row)
{
    return RowTop + row * RowStep;
}

void label(QWidget* parent, const QString& text, int x, int row, int width)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, rowY(row), width, RowHeight);
    l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
}

// Setting the name and geometry and returning the same pointer with its own type lets each widget
// be created, placed and stored in one expression.
template <typename T>
T* named(T* w, const char* name, int x, int row, int width)
{
    w->setObjectName(QLatin1String(name));
    w->setGeometry(x, rowY(row), width, RowHeight);
    return w;
}
} // namespace

TRecordFilterBar::TRecordFilterBar(QWidget* group)
{
    // Left column (the wide fields): who is logged in, brand and store name;
    // right column: state, view, hardware and the refresh button. Everything
    // stays left of x = 436, where the local database fields begin.
    constexpr int lx = 8, lw = 50, fx = 60, fw = 217;
    // Right-column fields end at 340 + 94 = 434, just left of 436. Left-column fields end at 60 +
    // 217 = 277, left of the right labels at 284.
    constexpr int rx = 284, rw = 54, gx = 340, gw = 94;

    label(group, QStringLiteral("업 체 명"), lx, 0, lw);
    EditVendorNM = named(new QLineEdit(group), "EditVendorNM", fx, 0, fw);
    EditVendorNM->setReadOnly(true);
    label(group, QStringLiteral("담당자"), lx, 1, lw);
    EditEmployeeNM = named(new QLineEdit(group), "EditEmployeeNM", fx, 1, fw);
    EditEmployeeNM->setReadOnly(true);

    label(group, QStringLiteral("브 랜 드"), lx, 2, lw);
    EditBrandName = named(new TBrandEdit(group), "EditBrandName", fx, 2, 160);
    // The brand field (160 px) plus a 4 px gap plus the 53 px button ends at 60 + 217 = 277, the
    // same right edge as the other wide fields.
    BtnBrandSelect = named(new QPushButton(QStringLiteral("찾기"), group), "BtnBrandSelect", fx + 164, 2, 53);

    // The text field lies over the left part of the suggestion list, so only the
    // list's drop-down button shows at its right.
    label(group, QStringLiteral("매 장 명"), lx, 3, lw);
    OptionStoreName = named(new TDropDownComboBox(group), "OptionStoreName", fx, 3, 217);
    // The text field is 18 px narrower than the 217 px list, and raise() puts it on top of the
    // list. This leaves the list's right 18 px, its drop-down button, uncovered.
    EditStoreName = named(new QLineEdit(group), "EditStoreName", fx, 3, 199);
    EditStoreName->raise();

    label(group, QStringLiteral("설치상태"), rx, 0, rw);
    OptionAuthState = named(new QComboBox(group), "OptionAuthState", gx, 0, gw);
    label(group, QStringLiteral("선택보기"), rx, 1, rw);
    bsSkinComboBox3 = named(new QComboBox(group), "bsSkinComboBox3", gx, 1, gw);
    // Index 0 (the basic view) limits the list to this computer's slots and unbound slots through
    // ComputerFragment; index 1 (the full view) adds no such clause.
    bsSkinComboBox3->addItem(QStringLiteral("기본 보기"));
    bsSkinComboBox3->addItem(QStringLiteral("전체 보기"));
    bsSkinComboBox3->setCurrentIndex(0);
    label(group, QStringLiteral("H / W타입"), rx, 2, rw);
    OptionHardware = named(new QComboBox(group), "OptionHardware", gx, 2, gw);

    bsSkinButton1 = named(new QPushButton(QStringLiteral("갱신"), group), "bsSkinButton1", gx, 3, gw);
    bsSkinButton1->setAutoDefault(false);
    BtnBrandSelect->setAutoDefault(false);
}

// An empty option list gives index -1, which the statement fragments treat as no choice. The brand
// index is whatever the brand edit last stored, so a picked brand takes precedence over the typed
// name in BrandFragment.
RecordStatement::Filters TRecordFilterBar::filters(const QString& vendorIdx, const QString& computerName) const
{
    RecordStatement::Filters f;
    f.vendorIdx = vendorIdx;
    f.stateIndex = OptionAuthState->currentIndex();
    f.stateCode = OptionCodes::CodeAt(OptionAuthState, f.stateIndex);
    f.storeName = EditStoreName->text();
    f.brandIdx = EditBrandName->BrandIdx;
    f.brandName = EditBrandName->text();
    f.hardwareIndex = OptionHardware->currentIndex();
    f.hardwareCode = OptionCodes::CodeAt(OptionHardware, f.hardwareIndex);
    f.viewIndex = bsSkinComboBox3->currentIndex();
    f.computerName = computerName;
    return f;
}
