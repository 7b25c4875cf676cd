/*
 * Provides a modal dialog that shows the head-office record of one store and has the installer
 * type its name, CEO name and business number again before accepting. The caller sets StoreIdx,
 * StoreNM, CeoNm and BizNo before exec. On the first show, FormShow fills the read-only Info
 * fields from a join of the store, brand, franchise and both vendors, and copies the given values
 * into the basic column. A database error marks the load failed, keeps its text (empty for a lost
 * connection) and makes the dialog reject itself through a queued call; the caller then reads
 * loadFailed and loadError. OK accepts only when every typed value matches its basic value once
 * trimmed and with Latin letters upper-cased. A static hook, when set, runs once on the event-loop
 * turn after the first show.
 */
#include "records/U_AuthInfoCheck.h"

#include "records/OraQuery.h"
#include "records/RecordDetails.h"
#include "records/RecordStatement.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"
#include "support/SqlText.h"
#include "support/WaitIndicator.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
std::function<void(TfmAuthInfoCheck&)>& shownHook()
{
    // A function-local static, so one hook is shared by every dialog; setShownHook replaces it,
    // and an empty function turns it off.
    static std::function<void(TfmAuthInfoCheck&)> hook;
    return hook;
}

constexpr int RowHeight = 22;

// The default x and width span the 464-pixel dialog with a 6-pixel margin on each side.
QGroupBox* group(QWidget* parent, const QString& title, int y, int height, int x = 6, int width = 452)
{
    auto* g = new QGroupBox(title, parent);
    g->setGeometry(x, y, width, height);
    return g;
}

void label(QWidget* parent, const QString& text, int x, int y, int width = 66)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, width, RowHeight);
}

// Fields are read-only by default; only the typed column passes false.
QLineEdit* field(QWidget* parent, const char* name, int x, int y, int width, bool readOnly = true)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(x, y, width, RowHeight);
    e->setReadOnly(readOnly);
    return e;
}

// The typed fields of the business number take Latin input.
QLineEdit* latinField(QWidget* parent, const char* name, int x, int y, int width, int maxLength)
{
    QLineEdit* e = field(parent, name, x, y, width, false);
    e->setMaxLength(maxLength);
    e->setAlignment(Qt::AlignCenter);
    // The maximum lengths passed in (3, 2 and 5) match the three parts of the basic business
    // number boxes.
    e->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
    return e;
}

// Trimmed and with Latin letters upper-cased: how typed and stored values compare.
QString comparable(const QString& text)
{
    return SqlUpperAscii(RecordStatement::TrimText(text));
}
} // namespace

void TfmAuthInfoCheck::setShownHook(std::function<void(TfmAuthInfoCheck&)> hook)
{
    shownHook() = std::move(hook);
}

TfmAuthInfoCheck::TfmAuthInfoCheck(TOraSession* session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_session(session)
{
    setObjectName(QStringLiteral("fmAuthInfoCheck"));
    setWindowTitle(QStringLiteral("매장 확인"));
    setFixedSize(464, 613);
    setModal(true);

    // Label and field x positions for the left (l1, f1) and right (l2, f2) columns of the info
    // groups.
    constexpr int l1 = 10, f1 = 78, l2 = 236, f2 = 304;
    constexpr int wide = 364, half = 150;

    QGroupBox* store = group(this, QStringLiteral("매장 정보"), 4, 126);
    label(store, QStringLiteral("매장명"), l1, 20);
    InfoStoreName = field(store, "InfoStoreName", f1, 20, wide);
    label(store, QStringLiteral("대표자명"), l1, 46);
    InfoStoreCeoName = field(store, "InfoStoreCeoName", f1, 46, half);
    label(store, QStringLiteral("전화번호"), l2, 46);
    InfoStoreTelNo = field(store, "InfoStoreTelNo", f2, 46, 138);
    label(store, QStringLiteral("매장상태"), l1, 72);
    InfoStoreUse = field(store, "InfoStoreUse", f1, 72, half);
    label(store, QStringLiteral("주소"), l1, 98);
    InfoStoreAddr = field(store, "InfoStoreAddr", f1, 98, wide);

    QGroupBox* franchise = group(this, QStringLiteral("본사 정보"), 134, 76);
    label(franchise, QStringLiteral("본사명"), l1, 20);
    InfoFranchiseNM = field(franchise, "InfoFranchiseNM", f1, 20, half);
    label(franchise, QStringLiteral("본사상태"), l2, 20);
    InfoFranchiseUse = field(franchise, "InfoFranchiseUse", f2, 20, 138);
    label(franchise, QStringLiteral("주소"), l1, 46);
    InfoFranchiseAddr = field(franchise, "InfoFranchiseAddr", f1, 46, wide);

    QGroupBox* brand = group(this, QStringLiteral("브랜드 정보"), 214, 50);
    label(brand, QStringLiteral("브랜드명"), l1, 20);
    InfoBrandNM = field(brand, "InfoBrandNM", f1, 20, half);
    label(brand, QStringLiteral("브랜드상태"), l2, 20);
    InfoBrandUse = field(brand, "InfoBrandUse", f2, 20, 138);

    QGroupBox* sales = group(this, QStringLiteral("영업점 정보"), 268, 50);
    label(sales, QStringLiteral("영업점명"), l1, 20);
    InfoBName = field(sales, "InfoBName", f1, 20, half);
    label(sales, QStringLiteral("영업점상태"), l2, 20);
    InfoBUse = field(sales, "InfoBUse", f2, 20, 138);

    QGroupBox* managing = group(this, QStringLiteral("관리점 정보"), 322, 50);
    label(managing, QStringLiteral("관리점명"), l1, 20);
    InfoMName = field(managing, "InfoMName", f1, 20, half);
    label(managing, QStringLiteral("관리점상태"), l2, 20);
    InfoMUse = field(managing, "InfoMUse", f2, 20, 138);

    auto* notice = new QLabel(QStringLiteral("검증을 위한 절차입니다.\n기본정보를 보시고 확인입력을 입력해주십시오."), this);
    notice->setObjectName(QStringLiteral("LblNotice"));
    notice->setGeometry(6, 378, 452, 40);
    notice->setAlignment(Qt::AlignCenter);
    notice->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

    // The basic information and the typed values, row by row.
    QGroupBox* basic = group(this, QStringLiteral("기본정보"), 422, 112, 6, 222);
    QGroupBox* typed = group(this, QStringLiteral("확인입력"), 422, 112, 236, 222);
    // Both groups get the same labels at the same y positions, so each basic row lines up with its
    // typed row.
    for (QGroupBox* g : {basic, typed}) {
        label(g, QStringLiteral("매    장    명"), 8, 24, 70);
        label(g, QStringLiteral("대 표  자 명"), 8, 52, 70);
        label(g, QStringLiteral("사업자번호"), 8, 80, 70);
    }
    EditStoreNM = field(basic, "EditStoreNM", 80, 24, 134);
    EditCeoNm = field(basic, "EditCeoNm", 80, 52, 134);
    EditBizNo1 = field(basic, "EditBizNo1", 80, 80, 36);
    EditBizNo2 = field(basic, "EditBizNo2", 120, 80, 29);
    EditBizNo3 = field(basic, "EditBizNo3", 153, 80, 49);
    for (QLineEdit* e : {EditStoreNM, EditCeoNm, EditBizNo1, EditBizNo2, EditBizNo3}) {
        e->setAlignment(Qt::AlignCenter);
    }
    EditStoreNMV = field(typed, "EditStoreNMV", 80, 24, 134, false);
    EditStoreNMV->setAlignment(Qt::AlignCenter);
    EditCeoNmV = field(typed, "EditCeoNmV", 80, 52, 134, false);
    EditCeoNmV->setAlignment(Qt::AlignCenter);
    EditBizNo1V = latinField(typed, "EditBizNo1V", 80, 80, 36, 3);
    EditBizNo2V = latinField(typed, "EditBizNo2V", 120, 80, 29, 2);
    EditBizNo3V = latinField(typed, "EditBizNo3V", 153, 80, 49, 5);

    BtnOK = new QPushButton(QStringLiteral("확인"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setGeometry(140, 560, 88, 32);
    // With no auto-default button, Enter in a typed field does not press OK or Cancel.
    BtnOK->setAutoDefault(false);
    BtnCancel = new QPushButton(QStringLiteral("취소"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(236, 560, 88, 32);
    BtnCancel->setAutoDefault(false);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });

    // The query is parented to the dialog and dies with it. The session may be null; FormShow
    // checks it before any use.
    OraQuery2 = new TOraQuery(QStringLiteral("OraQuery2"), this);
    OraQuery2->setSession(session);
}

void TfmAuthInfoCheck::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent runs again after each hide and show; m_shown makes the load and the hook happen
    // only once.
    if (m_shown) {
        return;
    }
    m_shown = true;
    FormShow();
    if (m_loadFailed) {
        // Queued so that reject runs once exec's event loop is going; exec then returns Rejected.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    if (shownHook()) {
        // Deferred to the next loop turn so the hook sees the dialog shown and exec running. It is
        // checked again because it may have been cleared in between.
        QTimer::singleShot(0, this, [this] {
            if (shownHook()) {
                shownHook()(*this);
            }
        });
    }
}

void TfmAuthInfoCheck::loadHeadOffice()
{
    OraQuery2->Close();
    // StoreIdx goes in through SqlQuote. The joins are inner joins, so a store missing its brand,
    // franchise or either vendor yields no row.
    OraQuery2->setSQL(
        QStringLiteral(
            "SELECT ESI.STORE_NM,ESI.CEO_NM,ESI.BIZ_NO,ESI.TEL_NO,ESI.ADDR,ESI.STORE_USE,CASE ESI.STORE_USE WHEN 'Y' "
            "THEN '개점' ELSE '폐점' END STORE_USE_TEXT, EF.FRANCHISE_IDX,EF.FRANCHISE_NM,EF.FRANCHISE_USE,"
            "EF.FRANCHISE_ADDR,CASE EF.FRANCHISE_USE WHEN 'Y' THEN '개점' ELSE '폐점' END FRANCHISE_USE_TEXT, "
            "EB.BRAND_NM, EB.BRAND_USE,CASE EB.BRAND_USE WHEN 'Y' THEN '개점' ELSE '폐점' END BRAND_USE_TEXT, "
            "BV.VENDOR_NM BVENDOR_NM, BV.VENDOR_USE BVENDOR_USE,CASE BV.VENDOR_USE  WHEN 'Y' THEN '개점' ELSE '폐점' "
            "END BVENDOR_USE_TEXT, MV.VENDOR_NM MVENDOR_NM, MV.VENDOR_USE MVENDOR_USE, CASE MV.VENDOR_USE WHEN 'Y' "
            "THEN '개점' ELSE '폐점' END MVENDOR_USE_TEXT FROM ECM_STORE_INFO ESI, ECM_BRAND EB, ECM_FRANCHISE EF, "
            "ECM_VENDOR BV, ECM_VENDOR MV WHERE ESI.STORE_IDX=")
        + SqlQuote(StoreIdx) + QStringLiteral(" ") + QStringLiteral("AND ESI.BRAND_IDX=EB.BRAND_IDX ")
        + QStringLiteral("AND EB.FRANCHISE_IDX=EF.FRANCHISE_IDX ") + QStringLiteral("AND ESI.VENDOR_IDX=BV.VENDOR_IDX ")
        + QStringLiteral("AND ESI.MNG_VENDOR_IDX=MV.VENDOR_IDX"));
    // The indicator lives to the end of the function, covering both the open and the filling of
    // the fields.
    TWaitIndicator wait(QStringLiteral("매장 정보를 불러오는 중입니다..."));
    OraQuery2->Open();
    // No row is not a failure: the Info fields stay blank and the dialog still opens with the
    // basic values.
    if (OraQuery2->Active() && OraQuery2->RecordCount() > 0) {
        const auto t = [this](const char* column) { return OraQuery2->FieldText(QLatin1String(column)); };
        InfoStoreName->setText(t("STORE_NM"));
        InfoStoreCeoName->setText(t("CEO_NM"));
        InfoStoreTelNo->setText(t("TEL_NO"));
        InfoStoreUse->setText(t("STORE_USE_TEXT"));
        InfoStoreAddr->setText(t("ADDR"));
        InfoFranchiseNM->setText(t("FRANCHISE_NM"));
        InfoFranchiseUse->setText(t("FRANCHISE_USE_TEXT"));
        InfoFranchiseAddr->setText(t("FRANCHISE_ADDR"));
        InfoBrandNM->setText(t("BRAND_NM"));
        InfoBrandUse->setText(t("BRAND_USE_TEXT"));
        InfoBName->setText(t("BVENDOR_NM"));
        InfoBUse->setText(t("BVENDOR_USE_TEXT"));
        InfoMName->setText(t("MVENDOR_NM"));
        InfoMUse->setText(t("MVENDOR_USE_TEXT"));
    }
    // Closing after the fields are filled leaves their text in place.
    OraQuery2->Close();
}

void TfmAuthInfoCheck::FormShow()
{
    m_loadFailed = false;
    m_loadError.clear();
    // With no session or no connection, the load is skipped without a failure, and only the basic
    // column is filled.
    if (m_session && m_session->Connected()) {
        try {
            loadHeadOffice();
        } catch (const std::exception& e) {
            OraQuery2->Close();
            m_loadFailed = true;
            // A lost connection leaves the text empty, and ConfirmStore then shows no message of
            // its own.
            m_loadError = IsConnectionLost(e) ? QString() : ErrorText(e);
            // Returns before filling the basic column, because the dialog rejects itself right
            // after.
            return;
        }
    }
    EditStoreNM->setText(StoreNM);
    EditCeoNm->setText(CeoNm);
    // The three parts fill the three basic boxes that the typed boxes (3, 2 and 5 characters) are
    // compared against.
    const QStringList biz = RecordDetails::SplitBizNo(BizNo);
    EditBizNo1->setText(biz[0]);
    EditBizNo2->setText(biz[1]);
    EditBizNo3->setText(biz[2]);
    if (EditStoreNMV->isEnabled()) {
        EditStoreNMV->setFocus();
    }
}

bool TfmAuthInfoCheck::CheckConfirmInput()
{
    struct Pair
    {
        QLineEdit* basic;
        QLineEdit* typed;
        const char* message;
    };
    // Checked from top to bottom: the first mismatch gets its message and the focus. The three
    // business number parts share one message.
    const Pair pairs[] = {
        {EditStoreNM, EditStoreNMV, "매장명을 확인해주십시오."},
        {EditCeoNm, EditCeoNmV, "대표자명을 확인해주십시오."},
        {EditBizNo1, EditBizNo1V, "사업자번호를 확인해주십시오."},
        {EditBizNo2, EditBizNo2V, "사업자번호를 확인해주십시오."},
        {EditBizNo3, EditBizNo3V, "사업자번호를 확인해주십시오."},
    };
    for (const Pair& p : pairs) {
        // A stored "Abc " and a typed "abc" compare equal. A blank stored value passes only when
        // the typed field is blank too.
        if (comparable(p.basic->text()) != comparable(p.typed->text())) {
            TMessageBox::show(this, QString::fromUtf8(p.message), 1);
            if (p.typed->isEnabled()) {
                p.typed->setFocus();
            }
            return false;
        }
    }
    return true;
}

void TfmAuthInfoCheck::BtnOKClick()
{
    if (CheckConfirmInput()) {
        // exec returns Accepted only from here, after every pair has matched.
        accept();
    }
}

void TfmAuthInfoCheck::BtnCancelClick()
{
    // exec returns Rejected, and ConfirmStore gives false.
    reject();
}
