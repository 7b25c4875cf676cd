/*
 * Builds the Oracle statement text for the record list, the store-name suggestions and the two
 * option lists. Each filter fragment returns a clause that starts with "AND" and ends with a
 * blank, or an empty string when the filter is not in force. That lets RecordList and
 * StoreNameSuggestions append the fragments after a fixed first WHERE condition in any number.
 * Values enter through SqlQuote, or SqlNumber for a numeric state code. The vendor tree, the
 * vendor itself plus every descendant linked in EDM_VENDOR_LINK, limits both the record list and
 * the suggestions.
 */
#include "records/RecordStatement.h"

#include "support/SqlText.h"

namespace RecordStatement {

// Characters up to U+0020, including NUL and control characters, are removed from both ends; for
// example, "  abc\t" becomes "abc". Text made only of blanks becomes empty.
QString TrimText(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text.at(b).unicode() <= 0x20) {
        ++b;
    }
    while (e > b && text.at(e - 1).unicode() <= 0x20) {
        --e;
    }
    return text.mid(b, e - b);
}

// For example, " pos " becomes "%POS%". The clauses compare the pattern against UPPER() of the
// column, so the match ignores case.
QString NamePattern(const QString& text)
{
    return QLatin1Char('%') + SqlUpperAscii(TrimText(text)) + QLatin1Char('%');
}

// The first SELECT adds the root vendor itself. CONNECT BY then walks from the root through each
// master-to-sub link, so every descendant vendor joins the single VENDOR_SUB column.
QString VendorSubSelect(const QString& vendorIdx)
{
    const QString v = SqlQuote(vendorIdx);
    return QStringLiteral("SELECT ") + v + QStringLiteral(" VENDOR_SUB ") + QStringLiteral("FROM DUAL ")
        + QStringLiteral("UNION ALL ") + QStringLiteral("SELECT EVL.VENDOR_SUB ")
        + QStringLiteral("FROM EDM_VENDOR_LINK EVL ") + QStringLiteral("WHERE EVL.VENDOR_SUB IS NOT NULL ")
        + QStringLiteral("START WITH EVL.VENDOR_MASTER=") + v + QStringLiteral(" ")
        + QStringLiteral("CONNECT BY PRIOR EVL.VENDOR_SUB= EVL.VENDOR_MASTER ");
}

// An index of 0 (the empty-coded first item that fillOption adds) or -1 (an empty list) gives
// states 1 to 4 only. A state such as 9 therefore appears only when chosen.
QString StateFragment(int stateIndex, const QString& stateCode)
{
    if (stateIndex <= 0) {
        return QStringLiteral("AND EAC.STATE IN ('1','2','3','4') ");
    }
    // The state code is the one value written bare. It comes from head office's
    // option list; anything but a whole number goes in as a literal instead, so
    // no option text can change the statement.
    bool ok = false;
    // The code is trimmed before parsing but quoted untrimmed. For example, "3" gives "AND
    // EAC.STATE=3 ", and "x" goes through SqlQuote instead.
    const qint64 n = TrimText(stateCode).toLongLong(&ok);
    return QStringLiteral("AND EAC.STATE=") + (ok ? SqlNumber(n) : SqlQuote(stateCode)) + QStringLiteral(" ");
}

QString StoreNameFragment(const QString& storeName)
{
    // A blank-only store name adds no clause, so the filter is off.
    if (TrimText(storeName).isEmpty()) {
        return {};
    }
    return QStringLiteral("AND UPPER(ESI.STORE_NM) LIKE ") + SqlQuote(NamePattern(storeName)) + QStringLiteral(" ");
}

QString BrandFragment(const QString& brandIdx, const QString& brandName)
{
    // A brand picked in the dialog is matched by its index, and the typed name is then ignored.
    if (!brandIdx.isEmpty()) {
        return QStringLiteral("AND EB.BRAND_IDX=") + SqlQuote(brandIdx) + QStringLiteral(" ");
    }
    if (TrimText(brandName).isEmpty()) {
        return {};
    }
    return QStringLiteral("AND UPPER(EB.BRAND_NM) LIKE ") + SqlQuote(NamePattern(brandName)) + QStringLiteral(" ");
}

QString HardwareFragment(int hardwareIndex, const QString& hardwareCode)
{
    // The empty-coded first item of the list also adds no clause, just as index -1 does.
    if (hardwareIndex < 0 || hardwareCode.isEmpty()) {
        return {};
    }
    return QStringLiteral("AND HARDWARE.OPTION_CD=") + SqlQuote(hardwareCode) + QStringLiteral(" ");
}

QString ComputerFragment(int viewIndex, const QString& computerName)
{
    // Only the basic view (0) limits the rows by owner computer; any other view shows every slot.
    if (viewIndex != 0) {
        return {};
    }
    return QStringLiteral("AND ((EAC.OWNER_COMPUTER=") + SqlQuote(computerName)
        + QStringLiteral(") OR (EAC.OWNER_COMPUTER IS NULL)) ");
}

QString RecordList(const Filters& f)
{
    QString s;
    // The select list's order is what PersistentFields mirrors; the model and the detail panel
    // read the columns by these names and aliases.
    s += QStringLiteral(
        "SELECT HARDWARE.OPTION_NM AS HARDWARE_TYPE,EN.SERVER_DBLINK, EAC.*,EE.EMPLOYEE_NM,SOL.OPTION_NM "
        "INSTALL_STATE_TEXT, TO_CHAR(EAC.CREATE_DATE,'YYYY-MM-DD') SERVER_DATE, ESI.*, "
        "EB.BRAND_NM,EF.FRANCHISE_IDX,EF.FRANCHISE_NM,EE1.EMPLOYEE_NM MNG_EMPLOYEE_NM, B_EV.VENDOR_NM "
        "BVENDOR_NM,M_EV.VENDOR_NM MVENDOR_NM,EN.SERVER_IDX,EN.SERVER_IP,EN.SERVER_ID,EN.SERVER_PWD FROM( "
        "SELECT STORE_IDX FROM ( ");
    s += VendorSubSelect(f.vendorIdx);
    // GROUP BY makes LST hold each store once, even when both its vendor and its managing vendor
    // are in the tree. Without it, the later joins would repeat the store's slots.
    s += QStringLiteral(") BASE_VENDOR, ECM_STORE_INFO ESI ") + QStringLiteral("WHERE BASE_VENDOR.VENDOR_SUB IN (")
        + QStringLiteral("ESI.VENDOR_IDX, ESI.MNG_VENDOR_IDX ") + QStringLiteral(") ")
        + QStringLiteral("GROUP BY ESI.STORE_IDX ") + QStringLiteral(") LST, ");
    s += QStringLiteral("ECM_STORE_INFO ESI,") + QStringLiteral("ECM_BRAND EB,") + QStringLiteral("ECM_FRANCHISE EF,")
        + QStringLiteral("ECM_NAMESERVER EN,") + QStringLiteral("ECM_AUTH_CONFIRM EAC,")
        + QStringLiteral("SYSTEM_OPTION_LIST HARDWARE,") + QStringLiteral("SYSTEM_OPTION_LIST SOL,")
        + QStringLiteral("ECM_EMPLOYEE EE,") + QStringLiteral("ECM_EMPLOYEE EE1,") + QStringLiteral("ECM_VENDOR B_EV,")
        + QStringLiteral("ECM_VENDOR M_EV,") + QStringLiteral("SYSTEM_OPTION_LIST SV_GB ");
    // This is the first WHERE condition, so every fragment after it can begin with "AND".
    s += QStringLiteral("WHERE LST.STORE_IDX=ESI.STORE_IDX ") + QStringLiteral("AND ESI.DELETE_YN='N' ");
    s += StateFragment(f.stateIndex, f.stateCode) + StoreNameFragment(f.storeName);
    s += QStringLiteral("AND ESI.BRAND_IDX=EB.BRAND_IDX ");
    s += BrandFragment(f.brandIdx, f.brandName);
    // Both sides go through TO_CHAR so the state matches its option code as text.
    s += QStringLiteral("AND EB.FRANCHISE_IDX=EF.FRANCHISE_IDX ") + QStringLiteral("AND EF.BRAND_NAMESERVER=EN.SERVER_IDX ")
        + QStringLiteral("AND ESI.STORE_IDX=EAC.AUTH_STORE_IDX ")
        + QStringLiteral("AND SOL.OPTION_TYPE='TYRA_CONFIRM' AND TO_CHAR(EAC.STATE)=TO_CHAR(SOL.OPTION_CD) ")
        + QStringLiteral("AND HARDWARE.OPTION_TYPE='POS_HARDWARE' AND EAC.POS_VERSION_MAJOR=HARDWARE.OPTION_CD ");
    s += HardwareFragment(f.hardwareIndex, f.hardwareCode);
    s += QStringLiteral("AND EAC.EMPLOYEE_IDX=EE.EMPLOYEE_IDX ") + QStringLiteral("AND ESI.MNG_EMPLOYEE_IDX=EE1.EMPLOYEE_IDX ")
        + QStringLiteral("AND ESI.VENDOR_IDX=B_EV.VENDOR_IDX ") + QStringLiteral("AND ESI.MNG_VENDOR_IDX=M_EV.VENDOR_IDX ");
    s += ComputerFragment(f.viewIndex, f.computerName);
    // Only name servers whose division option is marked SERVICE are kept, the same rule the
    // suggestions apply.
    s += QStringLiteral("AND ((EN.SERVER_FRANCHISE_OR_STAND=SV_GB.OPTION_CD) AND (SV_GB.OPTION_TYPE='POS_DIVISION') "
                        "AND (SV_GB.OPTION_NM1=")
        + SqlQuote(QStringLiteral("SERVICE")) + QStringLiteral(")) ");
    // The grid shows rows in the query's order, so this sorts the grid by store name and then by
    // POS number.
    s += QStringLiteral("ORDER BY ESI.STORE_NM, EAC.POS_NO");
    return s;
}

// The statement repeats VendorSubSelect's text inline. GROUP BY STORE_NM lists each name once,
// even when several stores share it. The state, hardware and computer filters are left out.
QString StoreNameSuggestions(const Filters& f)
{
    const QString v = SqlQuote(f.vendorIdx);
    return QStringLiteral("SELECT STORE_NM FROM (SELECT ") + v + QStringLiteral(" VENDOR_SUB ")
        + QStringLiteral("FROM DUAL ") + QStringLiteral("UNION ALL ") + QStringLiteral("SELECT EVL.VENDOR_SUB ")
        + QStringLiteral("FROM EDM_VENDOR_LINK EVL ") + QStringLiteral("WHERE EVL.VENDOR_SUB IS NOT NULL ")
        + QStringLiteral("START WITH EVL.VENDOR_MASTER=") + v + QStringLiteral(" ")
        + QStringLiteral("CONNECT BY PRIOR EVL.VENDOR_SUB= EVL.VENDOR_MASTER ")
        + QStringLiteral(") BASE_VENDOR, ECM_STORE_INFO ESI, ECM_BRAND EB,ECM_FRANCHISE EF,ECM_NAMESERVER "
                         "EN,SYSTEM_OPTION_LIST ST ")
        + QStringLiteral("WHERE ESI.DELETE_YN='N' ")
        + QStringLiteral("AND BASE_VENDOR.VENDOR_SUB IN (ESI.VENDOR_IDX, ESI.MNG_VENDOR_IDX) ")
        + QStringLiteral("AND ESI.BRAND_IDX=EB.BRAND_IDX ") + QStringLiteral("AND EB.FRANCHISE_IDX=EF.FRANCHISE_IDX ")
        + QStringLiteral("AND EF.BRAND_NAMESERVER=EN.SERVER_IDX ")
        + QStringLiteral("AND ST.OPTION_TYPE='POS_DIVISION' AND EN.SERVER_FRANCHISE_OR_STAND=ST.OPTION_CD AND "
                         "ST.OPTION_NM1=")
        + SqlQuote(QStringLiteral("SERVICE")) + QStringLiteral(" ") + StoreNameFragment(f.storeName)
        + BrandFragment(f.brandIdx, f.brandName) + QStringLiteral("GROUP BY STORE_NM ")
        + QStringLiteral("ORDER BY ESI.STORE_NM");
}

// Both option statements return OPTION_CD and OPTION_NM, which fillOption reads by name.
QString AuthStateOptions()
{
    return QStringLiteral("SELECT OPTION_CD, OPTION_NM FROM SYSTEM_OPTION_LIST WHERE OPTION_TYPE='TYRA_CONFIRM' "
                          "AND OPTION_SEQ IN (1,2,3,4,9) ORDER BY OPTION_SEQ");
}

QString HardwareOptions()
{
    return QStringLiteral("SELECT OPTION_CD, OPTION_NM FROM SYSTEM_OPTION_LIST WHERE OPTION_TYPE='POS_HARDWARE' "
                          "ORDER BY OPTION_SEQ");
}

} // namespace RecordStatement
