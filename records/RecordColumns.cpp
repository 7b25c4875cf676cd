/*
 * Lists the names of the record query's columns and the twelve columns of the record grid. The
 * controller passes PersistentFields to the record query as its field names and hands GridColumns
 * to the table model that feeds the grid. Each grid entry names its field, Korean header text,
 * pixel width and alignment, and every field it names also appears in PersistentFields. The grid
 * shows only this subset of the record; the rest, such as the store and confirm keys and the
 * hardware code, is read by the detail panel and the controller.
 */
#include "records/RecordColumns.h"

namespace RecordColumns {

// The groups follow RecordList's select list: the two leading expressions, the columns that EAC.*
// and ESI.* expand to, and then the aliased joined names. The store's own CREATE_DATE comes after
// the slot's, so it appears here as CREATE_DATE_1.
QStringList PersistentFields()
{
    return {
        QStringLiteral("HARDWARE_TYPE"),
        QStringLiteral("SERVER_DBLINK"),
        // the slot (EAC.*)
        QStringLiteral("AUTHCONFIRM_IDX"), QStringLiteral("CREATE_DATE"), QStringLiteral("STATE"),
        QStringLiteral("CREATE_SEQ"), QStringLiteral("EMPLOYEE_IDX"), QStringLiteral("AUTH_STORE_IDX"),
        QStringLiteral("OWNER_COMPUTER"), QStringLiteral("POS_NO"), QStringLiteral("POS_VERSION"),
        QStringLiteral("POS_VERSION_MAJOR"), QStringLiteral("POS_VERSION_MINOR"), QStringLiteral("UPDATE_DATE"),
        QStringLiteral("EMPLOYEE_NM"), QStringLiteral("INSTALL_STATE_TEXT"), QStringLiteral("SERVER_DATE"),
        // the store (ESI.*)
        QStringLiteral("STORE_IDX"), QStringLiteral("STORE_CD"), QStringLiteral("STORE_NM"),
        QStringLiteral("VENDOR_IDX"), QStringLiteral("BRAND_IDX"), QStringLiteral("CEO_NM"), QStringLiteral("BIZ_NO"),
        QStringLiteral("TEL_NO"), QStringLiteral("CP_NO"), QStringLiteral("ZIP_NO"), QStringLiteral("ADDR"),
        QStringLiteral("EMAIL_ADDR"), QStringLiteral("HOME_PAGE"), QStringLiteral("STORE_USE"),
        QStringLiteral("MNG_EMPLOYEE_IDX"), QStringLiteral("VAN_ID"), QStringLiteral("TEL_NO2"),
        QStringLiteral("TEL_NO3"), QStringLiteral("BIZ_TYPE"), QStringLiteral("BIZ_KIND"),
        QStringLiteral("SHOP_OPEN_DATE"), QStringLiteral("SHOP_CLOSE_DATE"), QStringLiteral("SUPER_EMPLOYEE_IDX"),
        QStringLiteral("DEMON_SCAN_TIME"), QStringLiteral("DEMON_DELAY_TIME"), QStringLiteral("CPU_DEADLINE"),
        QStringLiteral("DEMON_STOP_RUN"), QStringLiteral("ADDR_DETAIL"), QStringLiteral("CORP_NO"),
        QStringLiteral("CREATE_DATE_1"), QStringLiteral("MNG_VENDOR_IDX"),
        // the joined names
        QStringLiteral("BRAND_NM"), QStringLiteral("MNG_EMPLOYEE_NM"), QStringLiteral("BVENDOR_NM"),
        QStringLiteral("MVENDOR_NM"), QStringLiteral("FRANCHISE_NM"), QStringLiteral("FRANCHISE_IDX"),
        QStringLiteral("SERVER_IDX"), QStringLiteral("SERVER_IP"), QStringLiteral("SERVER_ID"),
        QStringLiteral("SERVER_PWD"),
    };
}

// Entries run in the grid's left-to-right order. Each field must be one of PersistentFields so the
// model can find it in the query's rows. Every column is centred except the address, which is
// left-aligned because it is long free text.
QList<TGridColumn> GridColumns()
{
    // A short alias so each row of the table below fits on one line.
    const Qt::Alignment c = Qt::AlignCenter;
    return {
        {QStringLiteral("FRANCHISE_NM"), QStringLiteral("프랜차이즈명"), 152, c},
        {QStringLiteral("BRAND_NM"), QStringLiteral("브랜드명"), 169, c},
        {QStringLiteral("STORE_NM"), QStringLiteral("매장명"), 157, c},
        {QStringLiteral("HARDWARE_TYPE"), QStringLiteral("H/W 타입"), 72, c},
        {QStringLiteral("POS_NO"), QStringLiteral("포스번호"), 60, c},
        {QStringLiteral("INSTALL_STATE_TEXT"), QStringLiteral("설치상태"), 73, c},
        {QStringLiteral("CREATE_DATE"), QStringLiteral("생성날자"), 141, c},
        {QStringLiteral("EMPLOYEE_NM"), QStringLiteral("담당자"), 73, c},
        {QStringLiteral("OWNER_COMPUTER"), QStringLiteral("컴퓨터이름"), 86, c},
        {QStringLiteral("ADDR"), QStringLiteral("주소"), 215, Qt::AlignLeft},
        {QStringLiteral("BVENDOR_NM"), QStringLiteral("영업점"), 244, c},
        {QStringLiteral("MVENDOR_NM"), QStringLiteral("관리점"), 244, c},
    };
}

} // namespace RecordColumns
