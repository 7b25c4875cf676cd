/*
 * Builds the read-only detail fields of the selected record inside the install group, at fixed
 * pixel positions in three label-and-field columns, and fills them from the record query's current
 * row. Fill copies text fields directly and splits the business and telephone numbers into three
 * boxes each through RecordDetails. It also sets the command button's caption from the hardware
 * type and state. The controller calls ClearRecordDetails and then Fill on every data change of
 * the query, so the panel keeps no state of its own beyond its widget pointers.
 */
#include "records/RecordDetailPanel.h"

#include "records/OraQuery.h"
#include "records/OptionControls.h"
#include "records/RecordDetails.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Rows are 30 px apart and 22 px tall, starting at y = 22; for example, row 3 sits at 22 + 3 * 30
// = 112.
constexpr int RowTop = 22;
constexpr int RowStep = 30;
constexpr int RowHeight = 22;

int rowY(int row)
{
    return RowTop + row * RowStep;
}

// Labels are 72 px wide, which fits the gap before each column's fields: 10 + 72 = 82 is left of
// 84, and 296 + 72 = 368 is left of 370.
void label(QWidget* parent, const QString& text, int x, int row)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, rowY(row), 72, RowHeight);
}

// Every field is read-only, because the panel only shows the record. The object name lets the
// field be found by name.
QLineEdit* field(QWidget* parent, const char* name, int x, int row, int width,
                 Qt::Alignment alignment = Qt::AlignCenter)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(x, rowY(row), width, RowHeight);
    e->setReadOnly(true);
    e->setAlignment(alignment);
    return e;
}
} // namespace

TRecordDetailPanel::TRecordDetailPanel(QWidget* group)
{
    // In each column, the fields start 74 px to the right of the labels.
    constexpr int lx = 10, fx = 84;   // left column
    constexpr int mx = 296, gx = 370; // middle column
    constexpr int rx = 626, hx = 700; // right column

    label(group, QStringLiteral("프랜차이즈"), lx, 0);
    EditFranchiseNm = field(group, "EditFranchiseNm", fx, 0, 196);
    label(group, QStringLiteral("매    장    명"), lx, 1);
    EditStoreNM = field(group, "EditStoreNM", fx, 1, 196);
    label(group, QStringLiteral("대 표  자 명"), lx, 2);
    EditCeoNm = field(group, "EditCeoNm", fx, 2, 196);
    label(group, QStringLiteral("주            소"), lx, 3);
    // The width works out to 370 + 124 - 84 = 410, so the address ends at x = 494, the right edge
    // of the brand field in the middle column.
    EditAddr = field(group, "EditAddr", fx, 3, gx + 124 - fx, Qt::AlignLeft | Qt::AlignVCenter);
    label(group, QStringLiteral("컴 퓨 터 명"), lx, 4);
    EditComputer = field(group, "EditComputer", fx, 4, 196);

    label(group, QStringLiteral("브 랜  드 명"), mx, 0);
    EditBrandNM = field(group, "EditBrandNM", gx, 0, 124);
    label(group, QStringLiteral("사업자번호"), mx, 1);
    // The three boxes match SplitBizNo's 3, 2 and 5 characters. They start at x = 370, 410 and 443
    // and end at 406, 439 and 492.
    EditBizNo1 = field(group, "EditBizNo1", gx, 1, 36);
    EditBizNo2 = field(group, "EditBizNo2", gx + 40, 1, 29);
    EditBizNo3 = field(group, "EditBizNo3", gx + 73, 1, 49);
    label(group, QStringLiteral("전 화  번 호"), mx, 2);
    // The three equal 38 px boxes start at x = 370, 412 and 454; the last one ends at 492, in line
    // with the business-number boxes.
    EditTelNo1 = field(group, "EditTelNo1", gx, 2, 38);
    EditTelNo2 = field(group, "EditTelNo2", gx + 42, 2, 38);
    EditTelNo3 = field(group, "EditTelNo3", gx + 84, 2, 38);

    label(group, QStringLiteral("담    당    자"), rx, 0);
    EditMngEmployeeNM = field(group, "EditMngEmployeeNM", hx, 0, 171);

    // The slot's keys for the command; never shown.
    EditStoreIdx = field(group, "EditStoreIdx", 0, 0, 10);
    EditStoreIdx->hide();
    EditConfirmIdx = field(group, "EditConfirmIdx", 0, 0, 10);
    EditConfirmIdx->hide();

    // The caption button keeps a separate caption for its disabled state.
    auto* install = new TCaptionButton(QStringLiteral("등록"), group);
    // Disabled, the button names no slot's command, only what it is for.
    install->setDisabledCaption(QStringLiteral("등록"));
    BtnInstall = install;
    BtnInstall->setObjectName(QStringLiteral("BtnInstall"));
    // The button starts at row 1 below the manager field. Its 245 px width ends at 626 + 245 =
    // 871, the same right edge as the manager field (700 + 171).
    BtnInstall->setGeometry(rx, rowY(1), 245, 135);
    // The button stays disabled until a non-empty record list opens, when the controller's
    // after-open hook enables it.
    BtnInstall->setEnabled(false);
    // This keeps the button from becoming the default button that Return would press.
    BtnInstall->setAutoDefault(false);
}

void TRecordDetailPanel::ClearRecordDetails(bool includeComputer)
{
    // Covers every field except the computer name and leaves the button's caption and enabled
    // state alone.
    for (QLineEdit* e : {EditStoreNM, EditCeoNm, EditBizNo1, EditBizNo2, EditBizNo3, EditTelNo1, EditTelNo2,
                         EditTelNo3, EditAddr, EditFranchiseNm, EditBrandNM, EditMngEmployeeNM, EditStoreIdx,
                         EditConfirmIdx}) {
        e->clear();
    }
    if (includeComputer) {
        EditComputer->clear();
    }
}

// The split helpers always return three entries, so indexing [0] to [2] needs no size check even
// for an empty number.
void TRecordDetailPanel::Fill(const TOraQuery& record)
{
    EditStoreNM->setText(record.FieldText(QStringLiteral("STORE_NM")));
    EditCeoNm->setText(record.FieldText(QStringLiteral("CEO_NM")));
    const QStringList biz = RecordDetails::SplitBizNo(record.FieldText(QStringLiteral("BIZ_NO")));
    EditBizNo1->setText(biz[0]);
    EditBizNo2->setText(biz[1]);
    EditBizNo3->setText(biz[2]);
    EditAddr->setText(record.FieldText(QStringLiteral("ADDR")));
    const QStringList tel = RecordDetails::SplitTelNo(record.FieldText(QStringLiteral("TEL_NO")));
    EditTelNo1->setText(tel[0]);
    EditTelNo2->setText(tel[1]);
    EditTelNo3->setText(tel[2]);
    EditBrandNM->setText(record.FieldText(QStringLiteral("BRAND_NM")));
    EditFranchiseNm->setText(record.FieldText(QStringLiteral("FRANCHISE_NM")));
    EditMngEmployeeNM->setText(record.FieldText(QStringLiteral("MNG_EMPLOYEE_NM")));
    EditStoreIdx->setText(record.FieldText(QStringLiteral("STORE_IDX")));
    EditConfirmIdx->setText(record.FieldText(QStringLiteral("AUTHCONFIRM_IDX")));
    // The current caption is passed as the previous one, so a state with no command word leaves
    // the text from the last record. With state 2, the caption becomes the hardware type, "\r\r",
    // "외식" and " 제거 ".
    BtnInstall->setText(RecordDetails::InstallCaption(record.FieldText(QStringLiteral("HARDWARE_TYPE")),
                                                      record.FieldInt(QStringLiteral("STATE")), BtnInstall->text()));
}
