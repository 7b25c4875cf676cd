/*
 * Drives the record panel of the install window. OraQuery1 fills the state and hardware option
 * lists, and OraQuery2 holds the record list that the grid shows through a TQueryTableModel. The
 * constructor builds the filter bar, grid and detail panel in the three groups, copies their
 * widget pointers into its own members and connects the filter signals. A refresh builds the
 * statement from the current filters and opens OraQuery2. The query's hooks then enable or disable
 * the command button and refill the detail panel on each move. Context callbacks supply messages,
 * server state, the computer and vendor, and the filter-event switch, each with a fallback when
 * absent.
 */
#include "records/RecordsController.h"

#include "records/OptionControls.h"
#include "records/OraQuery.h"
#include "records/QueryTableModel.h"
#include "records/RecordColumns.h"
#include "records/RecordDetailPanel.h"
#include "records/RecordDetails.h"
#include "records/RecordFilterBar.h"
#include "records/RecordStatement.h"
#include "support/ByteDelay.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"
#include "support/WaitIndicator.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QList>
#include <QTableView>

TRecordsController::TRecordsController(QGroupBox* groupInstaller, QGroupBox* groupAuthInfo,
                                       QGroupBox* groupInstallInfo, const TRecordsContext& context, QObject* parent)
    : QObject(parent)
    , m_ctx(context)
{
    setObjectName(QStringLiteral("RecordsController"));

    OraQuery1 = new TOraQuery(QStringLiteral("OraQuery1"), this);
    OraQuery1->setSession(m_ctx.session);
    OraQuery2 = new TOraQuery(QStringLiteral("OraQuery2"), this);
    OraQuery2->setSession(m_ctx.session);
    // The field names let rows be read by name before the statement's own column list is known.
    OraQuery2->setFieldNames(RecordColumns::PersistentFields());
    // These hooks call back into this object, so the destructor clears them.
    OraQuery2->DataChange = [this] { OraDataSource1DataChange(); };
    OraQuery2->AfterOpen = [this] { OraQuery2AfterOpen(); };
    OraQuery2->AfterClose = [this] { OraQuery2AfterClose(); };

    Filters = new TRecordFilterBar(groupInstaller);
    // The same widget pointers are kept as members under the same names; Filters and Details still
    // own the struct side.
    EditVendorNM = Filters->EditVendorNM;
    EditEmployeeNM = Filters->EditEmployeeNM;
    OptionAuthState = Filters->OptionAuthState;
    bsSkinComboBox3 = Filters->bsSkinComboBox3;
    OptionHardware = Filters->OptionHardware;
    EditBrandName = Filters->EditBrandName;
    BtnBrandSelect = Filters->BtnBrandSelect;
    OptionStoreName = Filters->OptionStoreName;
    EditStoreName = Filters->EditStoreName;
    bsSkinButton1 = Filters->bsSkinButton1;

    // The grid fills the middle group.
    DBAdvGrid1 = new QTableView(groupAuthInfo);
    DBAdvGrid1->setObjectName(QStringLiteral("DBAdvGrid1"));
    // The grid keeps an 8 px margin at each side and is at least 40 px tall, even in a very short
    // group.
    DBAdvGrid1->setGeometry(8, 18, groupAuthInfo->width() - 16, qMax(40, groupAuthInfo->height() - 26));
    OraDataSource1 = new TQueryTableModel(QStringLiteral("OraDataSource1"), OraQuery2, RecordColumns::GridColumns(), this);
    // Binding makes a move in the grid move OraQuery2's cursor, which fires DataChange and so
    // refills the detail panel.
    OraDataSource1->bindView(DBAdvGrid1);
    DBAdvGrid1->verticalHeader()->hide();
    DBAdvGrid1->verticalHeader()->setDefaultSectionSize(22);
    DBAdvGrid1->horizontalHeader()->setFixedHeight(22);

    Details = new TRecordDetailPanel(groupInstallInfo);
    EditFranchiseNm = Details->EditFranchiseNm;
    EditStoreNM = Details->EditStoreNM;
    EditCeoNm = Details->EditCeoNm;
    EditComputer = Details->EditComputer;
    EditBrandNM = Details->EditBrandNM;
    EditBizNo1 = Details->EditBizNo1;
    EditBizNo2 = Details->EditBizNo2;
    EditBizNo3 = Details->EditBizNo3;
    EditTelNo1 = Details->EditTelNo1;
    EditTelNo2 = Details->EditTelNo2;
    EditTelNo3 = Details->EditTelNo3;
    EditAddr = Details->EditAddr;
    EditMngEmployeeNM = Details->EditMngEmployeeNM;
    EditStoreIdx = Details->EditStoreIdx;
    EditConfirmIdx = Details->EditConfirmIdx;
    BtnInstall = Details->BtnInstall;

    connect(OptionAuthState, &QComboBox::currentIndexChanged, this, [this] { OptionAuthStateChange(); });
    connect(bsSkinComboBox3, &QComboBox::currentIndexChanged, this, [this] { bsSkinComboBox3Change(); });
    // A hardware change runs the same handler as a view change.
    connect(OptionHardware, &QComboBox::currentIndexChanged, this, [this] { bsSkinComboBox3Change(); });
    connect(EditStoreName, &QLineEdit::textChanged, this, [this] { EditStoreNameChange(); });
    connect(EditStoreName, &QLineEdit::returnPressed, this, [this] { EditStoreNameKeyPress(Qt::Key_Return); });
    connect(OptionStoreName, &TDropDownComboBox::DropDown, this, [this] { OptionStoreNameDropDown(); });
    connect(OptionStoreName, &TDropDownComboBox::CloseUp, this, [this] { OptionStoreNameCloseUp(); });
    connect(EditBrandName, &QLineEdit::textChanged, this, [this] { EditBrandNameChange(); });
    connect(EditBrandName, &QLineEdit::returnPressed, this, [this] { EditBrandNameKeyPress(Qt::Key_Return); });
    connect(BtnBrandSelect, &QPushButton::clicked, this, [this] { BtnBrandSelectClick(); });
    connect(bsSkinButton1, &QPushButton::clicked, this, [this] { bsSkinButton1Click(); });
}

TRecordsController::~TRecordsController()
{
    // The hooks point at this object; the queries may outlive it by a moment.
    OraQuery2->DataChange = nullptr;
    OraQuery2->AfterOpen = nullptr;
    OraQuery2->AfterClose = nullptr;
    // Filters and Details are plain structs allocated with new, so they are deleted here; their
    // widgets have the groups as parents.
    delete Filters;
    delete Details;
}

// --- what the window gives ---

int TRecordsController::message(const QString& text, int kind)
{
    // The context's callback takes precedence; otherwise the message box opens over the dialog
    // parent.
    if (m_ctx.showMessageBox) {
        return m_ctx.showMessageBox(text, kind);
    }
    return TMessageBox::show(m_ctx.dialogParent, text, kind);
}

void TRecordsController::reportError(const std::exception& e)
{
    // Errors judged as a lost connection show no message.
    if (!IsConnectionLost(e)) {
        message(ErrorText(e));
    }
}

bool TRecordsController::serverActive() const
{
    if (m_ctx.isServerActive) {
        return m_ctx.isServerActive(false);
    }
    // With no callback, the session's own connected state decides.
    return m_ctx.session && m_ctx.session->Connected();
}

QString TRecordsController::computerName() const
{
    return m_ctx.localComputerName ? m_ctx.localComputerName() : QString();
}

QString TRecordsController::vendorIdx() const
{
    return m_ctx.loginVendorIdx ? m_ctx.loginVendorIdx() : QString();
}

bool TRecordsController::filterEvents() const
{
    // With no callback, filter events count as on.
    return m_ctx.filterEventsEnabled ? m_ctx.filterEventsEnabled() : true;
}

void TRecordsController::setFilterEvents(bool on)
{
    if (m_ctx.setFilterEventsEnabled) {
        m_ctx.setFilterEventsEnabled(on);
    }
}

void TRecordsController::pause()
{
    if (m_ctx.byteDelay) {
        m_ctx.byteDelay->ExecDelay();
    }
}

// --- record list ---

void TRecordsController::CloseRecordList()
{
    OraQuery2->Close();
}

bool TRecordsController::IsRecordListOpen() const
{
    return OraQuery2->Active();
}

int TRecordsController::RecordListCount() const
{
    return OraQuery2->RecordCount();
}

void TRecordsController::openRecordList()
{
    // The list is closed before the server check, so a stopped server leaves it closed and the
    // close hook disables the button.
    CloseRecordList();
    const QString sql = RecordStatement::RecordList(Filters->filters(vendorIdx(), computerName()));
    if (!serverActive()) {
        return;
    }
    OraQuery2->setSQL(QString());
    OraQuery2->setSQL(sql);
    // The wait indicator lives until Open returns or throws.
    TWaitIndicator wait(QStringLiteral("설치 목록을 불러오는 중입니다..."));
    OraQuery2->Open();
}

bool TRecordsController::RefreshRecordList()
{
    try {
        // Any std::exception from building or opening the list is reported here, and the caller
        // gets false.
        openRecordList();
        return true;
    } catch (const std::exception& e) {
        reportError(e);
        return false;
    }
}

bool TRecordsController::RefreshOpenRecordList()
{
    // A closed list needs no refresh and counts as success.
    if (!OraQuery2->Active()) {
        return true;
    }
    try {
        TWaitIndicator wait(QStringLiteral("설치 목록을 불러오는 중입니다..."));
        OraQuery2->Refresh();
        return true;
    } catch (const std::exception& e) {
        reportError(e);
        return false;
    }
}

// The first item always has an empty code, so index 0 means no choice to StateFragment and
// HardwareFragment. If the query did not open, the box stays empty and no index is set.
void TRecordsController::fillOption(QComboBox* box, const QString& sql)
{
    OraQuery1->Close();
    OraQuery1->setSQL(sql);
    OraQuery1->Open();
    if (OraQuery1->Active()) {
        OptionCodes::AddItem(box, QStringLiteral("선택하세요"), QString());
        for (int r = 0; r < OraQuery1->RecordCount(); ++r) {
            OptionCodes::AddItem(box, OraValueText(OraQuery1->value(r, OraQuery1->fieldIndex(QStringLiteral("OPTION_NM")))),
                                 OraValueText(OraQuery1->value(r, OraQuery1->fieldIndex(QStringLiteral("OPTION_CD")))));
        }
    }
    if (box->count() > 0) {
        box->setCurrentIndex(0);
    }
}

void TRecordsController::loadFilterOptions()
{
    // Both lists are emptied first, so a stopped server leaves them empty rather than stale.
    OptionAuthState->clear();
    OptionHardware->clear();
    if (!serverActive()) {
        return;
    }
    TWaitIndicator wait(QStringLiteral("선택 항목을 불러오는 중입니다..."));
    fillOption(OptionAuthState, RecordStatement::AuthStateOptions());
    fillOption(OptionHardware, RecordStatement::HardwareOptions());
    OraQuery1->Close();
}

bool TRecordsController::LoadFilterOptions()
{
    // Clearing and refilling the combo boxes emits index changes, so these happen with filter
    // events switched off.
    setFilterEvents(false);
    bool ok = true;
    try {
        loadFilterOptions();
    } catch (const std::exception& e) {
        // OraQuery1 is closed on error too, because the throw skipped the close in
        // loadFilterOptions.
        OraQuery1->Close();
        reportError(e);
        ok = false;
    }
    // Back on even after an error, or no filter would ever run the list again.
    setFilterEvents(true);
    return ok;
}

// --- detail panel ---

void TRecordsController::ClearRecordDetails(bool includeComputer)
{
    Details->ClearRecordDetails(includeComputer);
}

void TRecordsController::OraDataSource1DataChange()
{
    // An empty list gives code 0, which selects the default registry key.
    const int hardware = RecordListCount() > 0 ? OraQuery2->FieldInt(QStringLiteral("POS_VERSION_MAJOR")) : 0;
    if (m_ctx.authReg) {
        // The key is set as a dynamic "REGKEY" property on the context's registry object.
        m_ctx.authReg->setProperty("REGKEY", RecordDetails::RegistryKeyFor(hardware));
    }
    EditComputer->setText(computerName());
    // This runs after the computer name is set and passes false, so the name survives the clear;
    // the other fields are filled only when there is a row.
    ClearRecordDetails(false);
    if (OraQuery2->Active() && OraQuery2->RecordCount() > 0) {
        Details->Fill(*OraQuery2);
    }
}

void TRecordsController::OraQuery2AfterOpen()
{
    // An open but empty list leaves the button disabled.
    if (OraQuery2->Active() && OraQuery2->RecordCount() > 0) {
        BtnInstall->setEnabled(true);
    }
}

void TRecordsController::OraQuery2AfterClose()
{
    BtnInstall->setEnabled(false);
}

// --- while the head-office session is closed ---

QList<QWidget*> TRecordsController::headOfficeControls() const
{
    // The installer's read-only vendor and employee fields are not in this list, so they never
    // change state here.
    return {OptionAuthState, bsSkinComboBox3, OptionHardware, EditBrandName, BtnBrandSelect,
            OptionStoreName, EditStoreName,   bsSkinButton1,  BtnInstall};
}

void TRecordsController::setHeadOfficeControlsEnabled(bool on)
{
    for (QWidget* control : headOfficeControls()) {
        control->setEnabled(on);
    }
    // When the controls are enabled again, the button follows the list (open with rows) rather
    // than the blanket setting.
    if (on) {
        BtnInstall->setEnabled(OraQuery2->Active() && OraQuery2->RecordCount() > 0);
    }
}
