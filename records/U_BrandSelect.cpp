/*
 * Builds the brand pick dialog: a search row, a radio group of divisions filled at show time, a
 * franchise grid and a brand grid, each bound through a table model to its own query on the shared
 * session. Checking a division opens the franchise query, and that query's DataChange callback
 * reopens the brand list for the current franchise, so the two grids stay chained. showEvent runs
 * FormShow only on the first show, then the optional test hook on a later event-loop turn. Enter
 * or a double-click on the brand grid reaches BtnOKClick through the event filter, and done closes
 * both queries on every exit.
 */
#include "records/U_BrandSelect.h"

#include "records/OptionControls.h"
#include "records/OraQuery.h"
#include "records/QueryTableModel.h"
#include "records/RecordStatement.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"
#include "support/SqlText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

namespace {
// A function-local static shared by every dialog instance; setShownHook replaces it, and an empty
// function turns the hook off.
std::function<void(TfmBrandSelect&)>& shownHook()
{
    static std::function<void(TfmBrandSelect&)> hook;
    return hook;
}

// Gives the grid an objectName so it can be found by name, with visible row headers and 20-pixel
// rows.
QTableView* grid(QWidget* parent, const char* name)
{
    auto* g = new QTableView(parent);
    g->setObjectName(QLatin1String(name));
    g->setShowGrid(true);
    g->verticalHeader()->setVisible(true);
    g->verticalHeader()->setDefaultSectionSize(20);
    return g;
}
} // namespace

void TfmBrandSelect::setShownHook(std::function<void(TfmBrandSelect&)> hook)
{
    shownHook() = std::move(hook);
}

TfmBrandSelect::TfmBrandSelect(TOraSession* session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_session(session)
{
    setObjectName(QStringLiteral("fmBrandSelect"));
    setWindowTitle(QStringLiteral("브랜드 선택"));
    setFixedSize(593, 560);
    setModal(true);

    auto* search = new QGroupBox(QStringLiteral("검색"), this);
    search->setGeometry(8, 6, 577, 52);
    auto* lbl = new QLabel(QStringLiteral("검색조건"), search);
    lbl->setGeometry(10, 20, 56, 22);
    OptionGubun = new QComboBox(search);
    OptionGubun->setObjectName(QStringLiteral("OptionGubun"));
    OptionGubun->setGeometry(68, 20, 100, 22);
    OptionGubun->addItem(QStringLiteral("프랜차이즈"));
    OptionGubun->addItem(QStringLiteral("브랜드"));
    // Index 1 is the brand search, matching the label text set just below; OptionGubunChange keeps
    // the label in step with later changes.
    OptionGubun->setCurrentIndex(1);
    LblTitle = new QLabel(QStringLiteral("브랜드명"), search);
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    LblTitle->setGeometry(180, 20, 80, 22);
    OptionFranchise = new QLineEdit(search);
    OptionFranchise->setObjectName(QStringLiteral("OptionFranchise"));
    OptionFranchise->setGeometry(262, 20, 220, 22);
    BtnSearch = new QPushButton(QStringLiteral("검색"), search);
    BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
    BtnSearch->setGeometry(490, 18, 78, 26);
    // Auto-default is off on each button so Enter inside the dialog is not taken as a click on a
    // button; the search field and the brand grid handle Enter themselves.
    BtnSearch->setAutoDefault(false);

    // One radio button per division, all in one row.
    SelectBrandType = new QGroupBox(this);
    SelectBrandType->setObjectName(QStringLiteral("SelectBrandType"));
    SelectBrandType->setGeometry(8, 62, 577, 40);
    // addDivisionButton fills this layout, placing button i at row i / m_columns, column i %
    // m_columns.
    m_buttonLayout = new QGridLayout(SelectBrandType);
    m_buttonLayout->setContentsMargins(8, 4, 8, 4);
    // The group is parented to the dialog, not to the group box, and does not delete its buttons;
    // clearDivisionButtons deletes them itself.
    m_buttons = new QButtonGroup(this);
    // With exclusive checking only one division is checked, and checkedId returns it, or -1 before
    // any is checked.
    m_buttons->setExclusive(true);

    auto* franchiseGroup = new QGroupBox(QStringLiteral("프랜차이즈를 선택하세요"), this);
    franchiseGroup->setGeometry(8, 106, 577, 200);
    FrnachiseGrid = grid(franchiseGroup, "FrnachiseGrid");
    FrnachiseGrid->setGeometry(8, 20, 561, 172);

    auto* brandGroup = new QGroupBox(QStringLiteral("브랜드를 선택하세요"), this);
    brandGroup->setGeometry(8, 310, 577, 200);
    BrandGrid = grid(brandGroup, "BrandGrid");
    BrandGrid->setGeometry(8, 20, 561, 172);

    BtnOK = new QPushButton(QStringLiteral("확인"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setGeometry(400, 520, 88, 30);
    BtnOK->setAutoDefault(false);
    bsSkinButton2 = new QPushButton(QStringLiteral("취소"), this);
    bsSkinButton2->setObjectName(QStringLiteral("bsSkinButton2"));
    bsSkinButton2->setGeometry(496, 520, 88, 30);
    bsSkinButton2->setAutoDefault(false);
    // Stays hidden. It holds the division codes in the same order as the radio buttons, so a
    // button's id is also the index OptionCodes::CodeAt uses to read its code.
    ServiceGubun = new QComboBox(this);
    ServiceGubun->setObjectName(QStringLiteral("ServiceGubun"));
    ServiceGubun->setGeometry(8, 524, 120, 22);
    ServiceGubun->hide();

    TempQuery = new TOraQuery(QStringLiteral("TempQuery"), this);
    QueryFranchise = new TOraQuery(QStringLiteral("QueryFranchise"), this);
    QueryBrand = new TOraQuery(QStringLiteral("QueryBrand"), this);
    // All three queries share the dialog's session, which may be null; connected() guards each
    // opening.
    for (TOraQuery* q : {TempQuery, QueryFranchise, QueryBrand}) {
        q->setSession(session);
    }
    // Whenever the franchise query reports a change, the brand list is reopened for its current
    // franchise; FranchiseEventsEnabled can mute this.
    QueryFranchise->DataChange = [this] { FranchiseDataSourceDataChange(); };

    const Qt::Alignment c = Qt::AlignCenter;
    // Only three fields per grid are shown; FRANCHISE_IDX and BRAND_IDX are selected by the
    // queries but kept off the grids and read through FieldText.
    FranchiseDataSource = new TQueryTableModel(QStringLiteral("FranchiseDataSource"), QueryFranchise,
                                               {{QStringLiteral("SERVER_NM"), QStringLiteral("서버명"), 149, c},
                                                {QStringLiteral("FRANCHISE_NM"), QStringLiteral("프랜차이즈명"), 325, c},
                                                {QStringLiteral("FRANCHISE_USE"), QStringLiteral("사용여부"), 61, c}},
                                               this);
    FranchiseDataSource->bindView(FrnachiseGrid);
    BrandDataSource = new TQueryTableModel(QStringLiteral("BrandDataSource"), QueryBrand,
                                           {{QStringLiteral("FRANCHISE_NM"), QStringLiteral("프랜차이즈명"), 248, c},
                                            {QStringLiteral("BRAND_NM"), QStringLiteral("브랜드명"), 227, c},
                                            {QStringLiteral("BRAND_USE"), QStringLiteral("사용여부"), 61, c}},
                                           this);
    BrandDataSource->bindView(BrandGrid);
    // The view gets the key events and its viewport gets the mouse events, so Enter is watched on
    // the grid and double-clicks on the viewport.
    BrandGrid->installEventFilter(this);

    connect(OptionGubun, &QComboBox::currentIndexChanged, this, [this] { OptionGubunChange(); });
    connect(OptionFranchise, &QLineEdit::returnPressed, this, [this] { OptionFranchiseKeyPress(Qt::Key_Return); });
    connect(BtnSearch, &QPushButton::clicked, this, [this] { BtnSearchClick(); });
    // A double-click anywhere on the grid, blank area below the rows included,
    // takes the current brand row, as the grid's own double-click does.
    BrandGrid->viewport()->installEventFilter(this);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(bsSkinButton2, &QPushButton::clicked, this, [this] { bsSkinButton2Click(); });
    // idToggled fires both for the button being unchecked and for the one being checked; the test
    // on checked makes each change open the franchise list once.
    connect(m_buttons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) {
            SelectBrandTypeClick();
        }
    });

    // Create handler: the radio group starts without buttons.
    clearDivisionButtons();
}

TfmBrandSelect::~TfmBrandSelect()
{
    // The queries are children of the dialog and are destroyed after this destructor body runs, so
    // the callback is cleared first to keep them from calling into a half-destroyed dialog.
    QueryFranchise->DataChange = nullptr;
}

bool TfmBrandSelect::connected() const
{
    // A null session counts as not connected, so without one the lists simply stay closed.
    return m_session && m_session->Connected();
}

void TfmBrandSelect::report(const std::exception& e)
{
    // A lost connection is left to the main window, so the installer sees that message only once.
    if (!IsConnectionLost(e)) {
        TMessageBox::show(this, ErrorText(e), 1);
    }
}

// --- division radio group ---

void TfmBrandSelect::clearDivisionButtons()
{
    // buttons() returns a list by value, so removing buttons from the group inside the loop does
    // not disturb the iteration.
    for (QAbstractButton* b : m_buttons->buttons()) {
        m_buttons->removeButton(b);
        delete b;
    }
    // The layout goes back to one column until loadDivisions sets the division count.
    m_columns = 1;
}

void TfmBrandSelect::addDivisionButton(const QString& name)
{
    // The id equals the button's position, which is also the ServiceGubun item index and the
    // division index passed to OpenFranchiseList.
    const int i = int(m_buttons->buttons().size());
    auto* b = new QRadioButton(name, SelectBrandType);
    b->setObjectName(QStringLiteral("SelectBrandType_%1").arg(i));
    m_buttons->addButton(b, i);
    // With m_columns equal to the division count, for example 4, ids 0 to 3 land on row 0 in
    // columns 0 to 3, all in one row.
    m_buttonLayout->addWidget(b, i / m_columns, i % m_columns);
}

int TfmBrandSelect::SelectBrandTypeIndex() const
{
    return m_buttons->checkedId();
}

void TfmBrandSelect::setSelectBrandTypeIndex(int index)
{
    // An index with no button, such as 0 when no divisions loaded, does nothing and leaves the
    // lists closed.
    if (QAbstractButton* b = m_buttons->button(index)) {
        b->setChecked(true); // a change runs SelectBrandTypeClick
    }
}

// --- window events ---

void TfmBrandSelect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The dialog can be shown again after being hidden; only the first show loads the divisions.
    if (m_shown) {
        return;
    }
    m_shown = true;
    FormShow();
    if (shownHook()) {
        // singleShot(0) defers the hook until control returns to the event loop, so under exec()
        // it runs inside the modal loop. The hook is read again then because it may have been
        // cleared in the meantime.
        QTimer::singleShot(0, this, [this] {
            if (shownHook()) {
                shownHook()(*this);
            }
        });
    }
}

bool TfmBrandSelect::eventFilter(QObject* watched, QEvent* event)
{
    // Enter is consumed here so it does not also reach the dialog's own default-button and accept
    // handling.
    if (watched == BrandGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BrandGridKeyPress(key);
            return true;
        }
    }
    // Any double-click on the viewport counts, even on blank space; BtnOKClick then takes the
    // query's current row, or does nothing when the brand list is empty.
    if (watched == BrandGrid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        BrandGridDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmBrandSelect::done(int result)
{
    // OK, Cancel and Escape all end here, so both result sets are closed on every exit; BtnOKClick
    // has already copied BrandIdx and BrandNm before accepting.
    CloseFranchiseList();
    CloseBrandList();
    QDialog::done(result);
}
