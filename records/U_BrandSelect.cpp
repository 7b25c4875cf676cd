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
std::function<void(TfmBrandSelect&)>& shownHook()
{
    static std::function<void(TfmBrandSelect&)> hook;
    return hook;
}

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
    BtnSearch->setAutoDefault(false);

    // One radio button per division, all in one row.
    SelectBrandType = new QGroupBox(this);
    SelectBrandType->setObjectName(QStringLiteral("SelectBrandType"));
    SelectBrandType->setGeometry(8, 62, 577, 40);
    m_buttonLayout = new QGridLayout(SelectBrandType);
    m_buttonLayout->setContentsMargins(8, 4, 8, 4);
    m_buttons = new QButtonGroup(this);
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
    ServiceGubun = new QComboBox(this);
    ServiceGubun->setObjectName(QStringLiteral("ServiceGubun"));
    ServiceGubun->setGeometry(8, 524, 120, 22);
    ServiceGubun->hide();

    TempQuery = new TOraQuery(QStringLiteral("TempQuery"), this);
    QueryFranchise = new TOraQuery(QStringLiteral("QueryFranchise"), this);
    QueryBrand = new TOraQuery(QStringLiteral("QueryBrand"), this);
    for (TOraQuery* q : {TempQuery, QueryFranchise, QueryBrand}) {
        q->setSession(session);
    }
    QueryFranchise->DataChange = [this] { FranchiseDataSourceDataChange(); };

    const Qt::Alignment c = Qt::AlignCenter;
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
    BrandGrid->installEventFilter(this);

    connect(OptionGubun, &QComboBox::currentIndexChanged, this, [this] { OptionGubunChange(); });
    connect(OptionFranchise, &QLineEdit::returnPressed, this, [this] { OptionFranchiseKeyPress(Qt::Key_Return); });
    connect(BtnSearch, &QPushButton::clicked, this, [this] { BtnSearchClick(); });
    connect(BrandGrid, &QTableView::doubleClicked, this, [this] { BrandGridDblClick(); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(bsSkinButton2, &QPushButton::clicked, this, [this] { bsSkinButton2Click(); });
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
    QueryFranchise->DataChange = nullptr;
}

bool TfmBrandSelect::connected() const
{
    return m_session && m_session->Connected();
}

void TfmBrandSelect::report(const QString& text)
{
    TMessageBox::show(this, text, 1);
}

// --- division radio group ---

void TfmBrandSelect::clearDivisionButtons()
{
    for (QAbstractButton* b : m_buttons->buttons()) {
        m_buttons->removeButton(b);
        delete b;
    }
    m_columns = 1;
}

void TfmBrandSelect::addDivisionButton(const QString& name)
{
    const int i = int(m_buttons->buttons().size());
    auto* b = new QRadioButton(name, SelectBrandType);
    b->setObjectName(QStringLiteral("SelectBrandType_%1").arg(i));
    m_buttons->addButton(b, i);
    m_buttonLayout->addWidget(b, i / m_columns, i % m_columns);
}

int TfmBrandSelect::SelectBrandTypeIndex() const
{
    return m_buttons->checkedId();
}

void TfmBrandSelect::setSelectBrandTypeIndex(int index)
{
    if (QAbstractButton* b = m_buttons->button(index)) {
        b->setChecked(true); // a change runs SelectBrandTypeClick
    }
}

// --- lists ---

void TfmBrandSelect::CloseFranchiseList()
{
    QueryFranchise->Close();
}

int TfmBrandSelect::FranchiseCount() const
{
    return QueryFranchise->RecordCount();
}

void TfmBrandSelect::OpenFranchiseList(int divisionIndex, const QString& pattern)
{
    CloseFranchiseList();
    if (!connected()) {
        return;
    }
    const QString name = pattern.isEmpty()
        ? QString()
        : QStringLiteral("AND UPPER(EF.FRANCHISE_NM) LIKE ") + SqlQuote(QLatin1Char('%') + pattern + QLatin1Char('%'))
            + QStringLiteral(" ");
    // Without a division (none listed) the code is empty and no franchise matches.
    const QString code = OptionCodes::CodeAt(ServiceGubun, divisionIndex);
    QueryFranchise->setSQL(QStringLiteral("SELECT EN.SERVER_NM,EF.FRANCHISE_IDX,EF.FRANCHISE_CD,EF.FRANCHISE_NM,"
                                          "EF.FRANCHISE_USE FROM ECM_FRANCHISE EF,ECM_NAMESERVER EN WHERE "
                                          "EF.BRAND_NAMESERVER=EN.SERVER_IDX ")
                           + name + QStringLiteral("AND EN.SERVER_FRANCHISE_OR_STAND=") + SqlQuote(code)
                           + QStringLiteral(" ") + QStringLiteral("ORDER BY FRANCHISE_NM"));
    QueryFranchise->Open();
}

void TfmBrandSelect::CloseBrandList()
{
    QueryBrand->Close();
}

int TfmBrandSelect::BrandCount() const
{
    return QueryBrand->RecordCount();
}

void TfmBrandSelect::OpenBrandList(const QString& franchiseIdx, const QString& pattern)
{
    CloseBrandList();
    if (!connected()) {
        return;
    }
    const QString franchise = franchiseIdx.isEmpty()
        ? QString()
        : QStringLiteral("AND EB.FRANCHISE_IDX=") + SqlQuote(franchiseIdx) + QStringLiteral(" ");
    const QString name = pattern.isEmpty()
        ? QString()
        : QStringLiteral("AND UPPER(EB.BRAND_NM) LIKE ") + SqlQuote(QLatin1Char('%') + pattern + QLatin1Char('%'))
            + QStringLiteral(" ");
    QueryBrand->setSQL(QStringLiteral("SELECT EF.FRANCHISE_NM,EB.BRAND_IDX,EB.BRAND_CD,EB.BRAND_NM,EB.BRAND_USE FROM "
                                      "ECM_BRAND EB,ECM_FRANCHISE EF WHERE 1=1 ")
                       + name + franchise + QStringLiteral("AND EB.FRANCHISE_IDX=EF.FRANCHISE_IDX ")
                       + QStringLiteral("ORDER BY EB.BRAND_NM"));
    QueryBrand->Open();
}

// --- handlers ---

void TfmBrandSelect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown) {
        return;
    }
    m_shown = true;
    FormShow();
    if (shownHook()) {
        QTimer::singleShot(0, this, [this] {
            if (shownHook()) {
                shownHook()(*this);
            }
        });
    }
}

void TfmBrandSelect::loadDivisions()
{
    TempQuery->Close();
    TempQuery->setSQL(QStringLiteral("SELECT OPTION_CD, OPTION_NM FROM SYSTEM_OPTION_LIST WHERE "
                                     "OPTION_TYPE='POS_DIVISION' AND OPTION_NM1=")
                      + SqlQuote(QStringLiteral("SERVICE")) + QStringLiteral(" ")
                      + QStringLiteral("AND OPTION_NM1 IS NOT NULL ") + QStringLiteral("ORDER BY OPTION_SEQ"));
    TempQuery->Open();
    if (TempQuery->Active()) {
        m_columns = qBound(1, TempQuery->RecordCount(), 16);
        const int nm = TempQuery->fieldIndex(QStringLiteral("OPTION_NM"));
        const int cd = TempQuery->fieldIndex(QStringLiteral("OPTION_CD"));
        for (int r = 0; r < TempQuery->RecordCount(); ++r) {
            const QString name = OraValueText(TempQuery->value(r, nm));
            addDivisionButton(name);
            OptionCodes::AddItem(ServiceGubun, name, OraValueText(TempQuery->value(r, cd)));
        }
        TempQuery->Close();
    }
}

void TfmBrandSelect::FormShow()
{
    FranchiseEventsEnabled = false;
    setWindowTitle(QStringLiteral("외식 브랜드 선택"));
    ServiceGubun->clear();
    try {
        if (connected()) {
            loadDivisions();
        }
        FranchiseEventsEnabled = true;
        setSelectBrandTypeIndex(0);
    } catch (const std::exception& e) {
        TempQuery->Close();
        FranchiseEventsEnabled = true;
        report(ErrorText(e));
    }
}

void TfmBrandSelect::SelectBrandTypeClick()
{
    try {
        OpenFranchiseList(SelectBrandTypeIndex(), QString());
    } catch (const std::exception& e) {
        report(ErrorText(e));
    }
}

void TfmBrandSelect::FranchiseDataSourceDataChange()
{
    if (!FranchiseEventsEnabled) {
        return;
    }
    const QString idx = FranchiseCount() > 0 ? QueryFranchise->FieldText(QStringLiteral("FRANCHISE_IDX")) : QString();
    OpenBrandList(idx, QString());
}

void TfmBrandSelect::OptionGubunChange()
{
    if (OptionGubun->currentIndex() == 0) {
        LblTitle->setText(QStringLiteral("프랜차이즈명"));
    } else if (OptionGubun->currentIndex() == 1) {
        LblTitle->setText(QStringLiteral("브랜드명"));
    }
}

void TfmBrandSelect::OptionFranchiseKeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        BtnSearchClick();
    }
}

void TfmBrandSelect::BtnSearchClick()
{
    const QString text = SqlUpperAscii(RecordStatement::TrimText(OptionFranchise->text()));
    OptionFranchise->clear();
    try {
        if (OptionGubun->currentIndex() == 0) {
            OpenFranchiseList(SelectBrandTypeIndex(), text);
            if (FranchiseCount() > 0) {
                FrnachiseGrid->setFocus();
            } else {
                OptionFranchise->setFocus();
            }
        } else if (OptionGubun->currentIndex() == 1) {
            // Lower-case letters never match an upper-cased name, so the
            // franchise list opens empty and its opening leaves the brands alone.
            FranchiseEventsEnabled = false;
            OpenFranchiseList(SelectBrandTypeIndex(), QStringLiteral("xxxxxxx"));
            OpenBrandList(QString(), text);
            FranchiseEventsEnabled = true;
            if (BrandCount() > 0) {
                BrandGrid->setFocus();
            } else {
                OptionFranchise->setFocus();
            }
        }
    } catch (const std::exception& e) {
        FranchiseEventsEnabled = true;
        report(ErrorText(e));
    }
}

void TfmBrandSelect::BtnOKClick()
{
    if (BrandCount() > 0) {
        BrandIdx = QueryBrand->FieldText(QStringLiteral("BRAND_IDX"));
        BrandNm = QueryBrand->FieldText(QStringLiteral("BRAND_NM"));
        accept();
    }
}

void TfmBrandSelect::BrandGridDblClick()
{
    BtnOKClick();
}

void TfmBrandSelect::BrandGridKeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        BtnOKClick();
    }
}

void TfmBrandSelect::bsSkinButton2Click()
{
    reject();
}

bool TfmBrandSelect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BrandGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BrandGridKeyPress(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmBrandSelect::done(int result)
{
    CloseFranchiseList();
    CloseBrandList();
    QDialog::done(result);
}
