/*
 * Builds, as plain Qt strings, the SQL text of each head-office statement the console issues: the
 * login check, the login journal, the record list and its lookups, store details, ERP provisioning
 * over a database link, and the install procedure's PL/SQL block. Values enter through lit, which
 * quotes them, and often through upperAz first, so that they compare against UPPER() columns.
 * recordQuery and suggestionQuery share the vendor-tree subquery and the same filter fragments,
 * all driven by a RecordFilter. Each fragment is either empty or ends in a space, so the pieces
 * join with no extra separators. No function keeps state.
 */
#pragma once

// The console's head-office statements, assembled from the same fixed pieces
// and in the same order as the console assembles them, so that the engine is
// tested on exactly the text it will receive.

#include <QString>
#include <QStringList>

namespace consolesql {

// Single quotes around the value, inner quotes doubled.
inline QString lit(const QString& v)
{
    // Doubling every single quote keeps the whole value inside one SQL string literal, e.g. O'Neil
    // becomes 'O''Neil'.
    QString s = v;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Upper case of a to z only.
inline QString upperAz(const QString& v)
{
    // Only ASCII a to z are shifted by 32 to A to Z; every other character, Hangul or accented
    // letters included, is kept as is, unlike QString::toUpper, e.g. "ab가" gives "AB가".
    QString s = v;
    for (QChar& c : s)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
    return s;
}

// The id and password are ASCII-uppercased here and compared with UPPER() of the stored columns,
// so the match ignores ASCII case. The login-manager subquery is joined LEFT OUTER ON 1=1, so the
// employee row still comes back when no manager row matches the version, and NVL then turns the
// missing LOGIN_ALLOW into 'N'; if several manager rows match, the employee row repeats once per
// row.
inline QString loginQuery(const QString& id, const QString& password, const QString& appVersion)
{
    return QStringLiteral("SELECT EE.EMPLOYEE_IDX, EE.EMPLOYEE_CD, EE.EMPLOYEE_NM, EMPLOYEE_USE, EV.VENDOR_NM, "
                          "EV.VENDOR_USE,EV.VENDOR_IDX,NVL(MNG.LOGIN_ALLOW,'N') AS LOGIN_ALLOW FROM ECM_EMPLOYEE EE, "
                          "ECM_VENDOR EV LEFT OUTER JOIN (SELECT LOGIN_ALLOW FROM EDM_LOGIN_MANAGER WHERE LOGIN_TYPE=")
        + QStringLiteral("9") + QStringLiteral(" ") + QStringLiteral("AND APP_VERSION=") + lit(appVersion)
        + QStringLiteral(" ") + QStringLiteral(") MNG ON 1=1 ") + QStringLiteral("WHERE UPPER(EE.EMPLOYEE_CD)=")
        + lit(upperAz(id)) + QStringLiteral(" ") + QStringLiteral("AND UPPER(EE.EMPLOYEE_PWD)=") + lit(upperAz(password))
        + QStringLiteral(" ") + QStringLiteral("AND EE.VENDOR_IDX=EV.VENDOR_IDX");
}

inline QString journalKeyQuery()
{
    // The SQL_GET_SEQ arguments are fixed, so every call returns the same text; the single row's
    // LOGONIDX column carries the value.
    return QStringLiteral("SELECT SQL_GET_SEQ('I',") + lit(QStringLiteral("LEDGROVE_LOGIN")) + QStringLiteral(",5) LOGONIDX FROM DUAL");
}

inline QString journalInsert(const QString& loginIdx, const QString& employeeIdx, const QString& version,
                             const QString& computer, const QString& ip)
{
    // LOGIN_DATE comes from the database's SYSDATE, not from a caller value, and LOGIN_TYPE is the
    // unquoted literal 2; every other column is quoted through lit. logoutUpdate later stamps the
    // row that has the same LOGIN_IDX.
    return QStringLiteral("INSERT INTO EDM_LOGIN (LOGIN_IDX,EMPLOYEE_IDX,LOGIN_DATE,LOGIN_TYPE,APP_VERSION,COMPUTER_NAME,"
                          "IP_ADDRESS) VALUES (")
        + lit(loginIdx) + QStringLiteral(",") + lit(employeeIdx) + QStringLiteral(",") + QStringLiteral("SYSDATE,")
        + QStringLiteral("2") + QStringLiteral(",") + lit(version) + QStringLiteral(",") + lit(computer)
        + QStringLiteral(",") + lit(ip) + QStringLiteral(")");
}

inline QString logoutUpdate(const QString& loginIdx)
{
    // Only rows whose LOGIN_IDX equals the key are updated; an unknown key updates none.
    return QStringLiteral("UPDATE EDM_LOGIN SET LOGOUT_DATE=SYSDATE WHERE LOGIN_IDX=") + lit(loginIdx);
}

inline QString vendorSubSelect(const QString& vendorIdx)
{
    // The vendor is quoted once and used twice: as the first row selected from DUAL, and as the
    // start of the hierarchy.
    const QString v = lit(vendorIdx);
    // The result is the vendor itself plus every VENDOR_SUB reachable from it through
    // EDM_VENDOR_LINK by CONNECT BY, e.g. links V0100→V0110 and V0110→V0111 give V0100, V0110,
    // V0111. The text ends in a space, so the caller can close the parenthesis right after it.
    return QStringLiteral("SELECT ") + v + QStringLiteral(" VENDOR_SUB ") + QStringLiteral("FROM DUAL ")
        + QStringLiteral("UNION ALL ") + QStringLiteral("SELECT EVL.VENDOR_SUB ")
        + QStringLiteral("FROM EDM_VENDOR_LINK EVL ") + QStringLiteral("WHERE EVL.VENDOR_SUB IS NOT NULL ")
        + QStringLiteral("START WITH EVL.VENDOR_MASTER=") + v + QStringLiteral(" ")
        + QStringLiteral("CONNECT BY PRIOR EVL.VENDOR_SUB= EVL.VENDOR_MASTER ");
}

// The record panel's filters as the installer left them.
struct RecordFilter
{
    // The vendor whose tree limits the stores of the record list and of the suggestions.
    QString vendorIdx;
    // stateFragment treats 0 or below as no state chosen.
    int stateIndex = 0;        // item of OptionAuthState; 0 = "선택하세요"
    // Read only when stateIndex is above 0.
    QString stateCode;         // its code
    QString storeName;         // EditStoreName
    // When non-empty it takes precedence over brandText in brandFragment.
    QString brandIdx;          // brand index of EditBrandName
    QString brandText;         // EditBrandName
    // -1 means no hardware chosen; hardwareFragment adds a condition only when this is 0 or more
    // and hardwareCode is non-empty.
    int hardwareIndex = -1;    // item of OptionHardware
    QString hardwareCode;      // its code
    // Only 0 adds the owner-computer restriction in computerFragment.
    int viewIndex = 0;         // 0 "기본 보기", 1 "전체 보기"
    // The owner computer the default view keeps, together with slots that have no owner.
    QString computer = QStringLiteral("DEMO-POS");
};

inline QString stateFragment(const RecordFilter& f)
{
    // With no state chosen, the list keeps states '1' to '4'; otherwise EAC.STATE is compared with
    // the item's code, e.g. stateIndex 1 and stateCode "2" give AND EAC.STATE=2.
    if (f.stateIndex <= 0)
        return QStringLiteral("AND EAC.STATE IN ('1','2','3','4') ");
    return QStringLiteral("AND EAC.STATE=") + f.stateCode + QStringLiteral(" ");
}

inline QString storeNameFragment(const RecordFilter& f)
{
    // Blank or whitespace-only input adds no condition; otherwise the trimmed text is
    // ASCII-uppercased and wrapped in % for a contains match, e.g. " pizza " gives LIKE '%PIZZA%'.
    const QString t = f.storeName.trimmed();
    if (t.isEmpty())
        return {};
    return QStringLiteral("AND UPPER(ESI.STORE_NM) LIKE ") + lit(QStringLiteral("%") + upperAz(t) + QStringLiteral("%"))
        + QStringLiteral(" ");
}

inline QString brandFragment(const RecordFilter& f)
{
    // A chosen brand index matches exactly and overrides any typed text; only without one does the
    // typed text become a case-insensitive contains match; with neither, no condition is added.
    if (!f.brandIdx.isEmpty())
        return QStringLiteral("AND EB.BRAND_IDX=") + lit(f.brandIdx) + QStringLiteral(" ");
    const QString t = f.brandText.trimmed();
    if (!t.isEmpty())
        return QStringLiteral("AND UPPER(EB.BRAND_NM) LIKE ") + lit(QStringLiteral("%") + upperAz(t) + QStringLiteral("%"))
            + QStringLiteral(" ");
    return {};
}

inline QString hardwareFragment(const RecordFilter& f)
{
    // Both a chosen item and a non-empty code are needed before hardware is filtered.
    if (f.hardwareIndex >= 0 && !f.hardwareCode.isEmpty())
        return QStringLiteral("AND HARDWARE.OPTION_CD=") + lit(f.hardwareCode) + QStringLiteral(" ");
    return {};
}

inline QString computerFragment(const RecordFilter& f)
{
    // The default view 0 shows slots owned by this computer or by none; any other view index drops
    // the condition, so slots of every computer are listed.
    if (f.viewIndex == 0)
        return QStringLiteral("AND ((EAC.OWNER_COMPUTER=") + lit(f.computer)
            + QStringLiteral(") OR (EAC.OWNER_COMPUTER IS NULL)) ");
    return {};
}

inline QString recordQuery(const RecordFilter& f)
{
    // The inner query LST yields one STORE_IDX for each store that is sold or managed by a vendor
    // of the tree; the outer query then joins the details. The filter fragments go in at fixed
    // places between the fixed join conditions.
    QString s = QStringLiteral(
        "SELECT HARDWARE.OPTION_NM AS HARDWARE_TYPE,EN.SERVER_DBLINK, EAC.*,EE.EMPLOYEE_NM,SOL.OPTION_NM "
        "INSTALL_STATE_TEXT, TO_CHAR(EAC.CREATE_DATE,'YYYY-MM-DD') SERVER_DATE, ESI.*, EB.BRAND_NM,EF.FRANCHISE_IDX,"
        "EF.FRANCHISE_NM,EE1.EMPLOYEE_NM MNG_EMPLOYEE_NM, B_EV.VENDOR_NM BVENDOR_NM,M_EV.VENDOR_NM MVENDOR_NM,"
        "EN.SERVER_IDX,EN.SERVER_IP,EN.SERVER_ID,EN.SERVER_PWD FROM( SELECT STORE_IDX FROM ( ");
    s += vendorSubSelect(f.vendorIdx);
    // GROUP BY collapses a store matched through both VENDOR_IDX and MNG_VENDOR_IDX, or through
    // two vendors of the tree, to one row, so it is not listed twice.
    s += QStringLiteral(") BASE_VENDOR, ECM_STORE_INFO ESI ") + QStringLiteral("WHERE BASE_VENDOR.VENDOR_SUB IN (")
        + QStringLiteral("ESI.VENDOR_IDX, ESI.MNG_VENDOR_IDX ") + QStringLiteral(") ")
        + QStringLiteral("GROUP BY ESI.STORE_IDX ") + QStringLiteral(") LST, ");
    // The outer FROM list has twelve aliased tables: every item ends in a comma except the last,
    // which ends in the space before WHERE.
    for (const char* t : {"ECM_STORE_INFO ESI,", "ECM_BRAND EB,", "ECM_FRANCHISE EF,", "ECM_NAMESERVER EN,",
                          "ECM_AUTH_CONFIRM EAC,", "SYSTEM_OPTION_LIST HARDWARE,", "SYSTEM_OPTION_LIST SOL,",
                          "ECM_EMPLOYEE EE,", "ECM_EMPLOYEE EE1,", "ECM_VENDOR B_EV,", "ECM_VENDOR M_EV,",
                          "SYSTEM_OPTION_LIST SV_GB "})
        s += QLatin1String(t);
    // DELETE_YN='N' leaves out deleted stores.
    s += QStringLiteral("WHERE LST.STORE_IDX=ESI.STORE_IDX ") + QStringLiteral("AND ESI.DELETE_YN='N' ");
    s += stateFragment(f) + storeNameFragment(f);
    s += QStringLiteral("AND ESI.BRAND_IDX=EB.BRAND_IDX ");
    s += brandFragment(f);
    // SOL supplies the display name of the slot's state, and HARDWARE the name of its
    // POS_VERSION_MAJOR; both are rows of the option list picked by OPTION_TYPE.
    s += QStringLiteral("AND EB.FRANCHISE_IDX=EF.FRANCHISE_IDX ") + QStringLiteral("AND EF.BRAND_NAMESERVER=EN.SERVER_IDX ")
        + QStringLiteral("AND ESI.STORE_IDX=EAC.AUTH_STORE_IDX ")
        + QStringLiteral("AND SOL.OPTION_TYPE='TYRA_CONFIRM' AND TO_CHAR(EAC.STATE)=TO_CHAR(SOL.OPTION_CD) ")
        + QStringLiteral("AND HARDWARE.OPTION_TYPE='POS_HARDWARE' AND EAC.POS_VERSION_MAJOR=HARDWARE.OPTION_CD ");
    s += hardwareFragment(f);
    s += QStringLiteral("AND EAC.EMPLOYEE_IDX=EE.EMPLOYEE_IDX ") + QStringLiteral("AND ESI.MNG_EMPLOYEE_IDX=EE1.EMPLOYEE_IDX ")
        + QStringLiteral("AND ESI.VENDOR_IDX=B_EV.VENDOR_IDX ") + QStringLiteral("AND ESI.MNG_VENDOR_IDX=M_EV.VENDOR_IDX ");
    s += computerFragment(f);
    // Keeps only stores whose name server's division is a POS_DIVISION option with OPTION_NM1
    // 'SERVICE'.
    s += QStringLiteral("AND ((EN.SERVER_FRANCHISE_OR_STAND=SV_GB.OPTION_CD) AND (SV_GB.OPTION_TYPE='POS_DIVISION') "
                        "AND (SV_GB.OPTION_NM1=")
        + lit(QStringLiteral("SERVICE")) + QStringLiteral(")) ");
    s += QStringLiteral("ORDER BY ESI.STORE_NM, EAC.POS_NO");
    return s;
}

inline QString stateOptionsQuery()
{
    // Only the options with sequence 1, 2, 3, 4 and 9 are offered, in OPTION_SEQ order.
    return QStringLiteral("SELECT OPTION_CD, OPTION_NM FROM SYSTEM_OPTION_LIST WHERE OPTION_TYPE='TYRA_CONFIRM' AND "
                          "OPTION_SEQ IN (1,2,3,4,9) ORDER BY OPTION_SEQ");
}

inline QString hardwareOptionsQuery()
{
    return QStringLiteral("SELECT OPTION_CD, OPTION_NM FROM SYSTEM_OPTION_LIST WHERE OPTION_TYPE='POS_HARDWARE' ORDER BY OPTION_SEQ");
}

inline QString suggestionQuery(const RecordFilter& f)
{
    const QString v = lit(f.vendorIdx);
    // The vendor tree is spelled out inline instead of through vendorSubSelect, and the same
    // store-name and brand fragments as the record list are applied, but there is no state,
    // hardware or computer filter; GROUP BY STORE_NM returns each name once.
    return QStringLiteral("SELECT STORE_NM FROM (SELECT ") + v + QStringLiteral(" VENDOR_SUB ") + QStringLiteral("FROM DUAL ")
        + QStringLiteral("UNION ALL ") + QStringLiteral("SELECT EVL.VENDOR_SUB ") + QStringLiteral("FROM EDM_VENDOR_LINK EVL ")
        + QStringLiteral("WHERE EVL.VENDOR_SUB IS NOT NULL ") + QStringLiteral("START WITH EVL.VENDOR_MASTER=") + v
        + QStringLiteral(" ") + QStringLiteral("CONNECT BY PRIOR EVL.VENDOR_SUB= EVL.VENDOR_MASTER ")
        + QStringLiteral(") BASE_VENDOR, ECM_STORE_INFO ESI, ECM_BRAND EB,ECM_FRANCHISE EF,ECM_NAMESERVER EN,"
                         "SYSTEM_OPTION_LIST ST ")
        + QStringLiteral("WHERE ESI.DELETE_YN='N' ") + QStringLiteral("AND BASE_VENDOR.VENDOR_SUB IN (ESI.VENDOR_IDX, ESI.MNG_VENDOR_IDX) ")
        + QStringLiteral("AND ESI.BRAND_IDX=EB.BRAND_IDX ") + QStringLiteral("AND EB.FRANCHISE_IDX=EF.FRANCHISE_IDX ")
        + QStringLiteral("AND EF.BRAND_NAMESERVER=EN.SERVER_IDX ")
        + QStringLiteral("AND ST.OPTION_TYPE='POS_DIVISION' AND EN.SERVER_FRANCHISE_OR_STAND=ST.OPTION_CD AND ST.OPTION_NM1=")
        + lit(QStringLiteral("SERVICE")) + QStringLiteral(" ") + storeNameFragment(f) + brandFragment(f)
        + QStringLiteral("GROUP BY STORE_NM ") + QStringLiteral("ORDER BY ESI.STORE_NM");
}

inline QString divisionQuery()
{
    return QStringLiteral("SELECT OPTION_CD, OPTION_NM FROM SYSTEM_OPTION_LIST WHERE OPTION_TYPE='POS_DIVISION' AND OPTION_NM1=")
        + lit(QStringLiteral("SERVICE")) + QStringLiteral(" ") + QStringLiteral("AND OPTION_NM1 IS NOT NULL ")
        + QStringLiteral("ORDER BY OPTION_SEQ");
}

inline QString franchiseQuery(const QString& divisionCode, const QString& pattern)
{
    // An empty pattern adds no name condition; a non-empty one is wrapped in % and quoted, but not
    // passed through upperAz, before being compared with UPPER(EF.FRANCHISE_NM).
    const QString name = pattern.isEmpty() ? QString()
        : QStringLiteral("AND UPPER(EF.FRANCHISE_NM) LIKE ") + lit(QStringLiteral("%") + pattern + QStringLiteral("%"))
            + QStringLiteral(" ");
    return QStringLiteral("SELECT EN.SERVER_NM,EF.FRANCHISE_IDX,EF.FRANCHISE_CD,EF.FRANCHISE_NM,EF.FRANCHISE_USE FROM "
                          "ECM_FRANCHISE EF,ECM_NAMESERVER EN WHERE EF.BRAND_NAMESERVER=EN.SERVER_IDX ")
        + name + QStringLiteral("AND EN.SERVER_FRANCHISE_OR_STAND=") + lit(divisionCode) + QStringLiteral(" ")
        + QStringLiteral("ORDER BY FRANCHISE_NM");
}

inline QString brandQuery(const QString& franchiseIdx, const QString& pattern)
{
    // WHERE 1=1 lets each optional condition begin with AND; an empty franchiseIdx or pattern
    // leaves its condition out, so both empty lists every brand.
    const QString franchise = franchiseIdx.isEmpty() ? QString()
        : QStringLiteral("AND EB.FRANCHISE_IDX=") + lit(franchiseIdx) + QStringLiteral(" ");
    const QString name = pattern.isEmpty() ? QString()
        : QStringLiteral("AND UPPER(EB.BRAND_NM) LIKE ") + lit(QStringLiteral("%") + pattern + QStringLiteral("%"))
            + QStringLiteral(" ");
    return QStringLiteral("SELECT EF.FRANCHISE_NM,EB.BRAND_IDX,EB.BRAND_CD,EB.BRAND_NM,EB.BRAND_USE FROM ECM_BRAND EB,"
                          "ECM_FRANCHISE EF WHERE 1=1 ")
        + name + franchise + QStringLiteral("AND EB.FRANCHISE_IDX=EF.FRANCHISE_IDX ") + QStringLiteral("ORDER BY EB.BRAND_NM");
}

inline QString storeInfoQuery(const QString& storeIdx)
{
    // BV is the store's own vendor and MV its managing vendor. Each of store, franchise, brand and
    // both vendors gets its USE flag plus a text column chosen by CASE: 'Y' gives one label, any
    // other value, NULL included, gives the other.
    return QStringLiteral(
               "SELECT ESI.STORE_NM,ESI.CEO_NM,ESI.BIZ_NO,ESI.TEL_NO,ESI.ADDR,ESI.STORE_USE,CASE ESI.STORE_USE WHEN 'Y' "
               "THEN '개점' ELSE '폐점' END STORE_USE_TEXT, EF.FRANCHISE_IDX,EF.FRANCHISE_NM,EF.FRANCHISE_USE,"
               "EF.FRANCHISE_ADDR,CASE EF.FRANCHISE_USE WHEN 'Y' THEN '개점' ELSE '폐점' END FRANCHISE_USE_TEXT, "
               "EB.BRAND_NM, EB.BRAND_USE,CASE EB.BRAND_USE WHEN 'Y' THEN '개점' ELSE '폐점' END BRAND_USE_TEXT, "
               "BV.VENDOR_NM BVENDOR_NM, BV.VENDOR_USE BVENDOR_USE,CASE BV.VENDOR_USE  WHEN 'Y' THEN '개점' ELSE '폐점' "
               "END BVENDOR_USE_TEXT, MV.VENDOR_NM MVENDOR_NM, MV.VENDOR_USE MVENDOR_USE, CASE MV.VENDOR_USE WHEN 'Y' "
               "THEN '개점' ELSE '폐점' END MVENDOR_USE_TEXT FROM ECM_STORE_INFO ESI, ECM_BRAND EB, ECM_FRANCHISE EF, "
               "ECM_VENDOR BV, ECM_VENDOR MV WHERE ESI.STORE_IDX=")
        + lit(storeIdx) + QStringLiteral(" ") + QStringLiteral("AND ESI.BRAND_IDX=EB.BRAND_IDX ")
        + QStringLiteral("AND EB.FRANCHISE_IDX=EF.FRANCHISE_IDX ") + QStringLiteral("AND ESI.VENDOR_IDX=BV.VENDOR_IDX ")
        + QStringLiteral("AND ESI.MNG_VENDOR_IDX=MV.VENDOR_IDX");
}

inline QString releaseNoteQuery()
{
    // ROWNUM<2 keeps only the first row of the inner query, which is sorted newest first, so the
    // result is the latest type '6' note read over the LEDGROVEUSER link.
    return QStringLiteral("SELECT LST.* FROM (SELECT UPGRADE_NOTE,UPGRADE_VERSION,UPGRADE_TITLE FROM ESS_UPGRADE@LEDGROVEUSER "
                          "WHERE UPGRADE_TYPE='6' ORDER BY UPGRADE_CREATE_DATE DESC ) LST WHERE ROWNUM<2");
}

// ERP provisioning over the link.
inline QString erpStoreCount(const QString& link, const QString& storeIdx)
{
    // The link name is appended bare after @, so it must be a database link name rather than a
    // quoted value.
    return QStringLiteral("SELECT COUNT(*) CNT FROM CM_STORE@") + link + QStringLiteral(" ") + QStringLiteral("WHERE STORE_IDX=")
        + lit(storeIdx);
}

inline QString erpPosCount(const QString& link, const QString& storeIdx, const QString& posNo)
{
    return QStringLiteral("SELECT COUNT(*) CNT FROM SS_MASTER@") + link + QStringLiteral(" ") + QStringLiteral("WHERE STORE_IDX=")
        + lit(storeIdx) + QStringLiteral(" ") + QStringLiteral("AND POS_NO=") + lit(posNo);
}

inline QString erpStoreUpdate(const QString& link, const QString& storeIdx, const QString& useYn)
{
    // useYn is placed between quotes by arg, and SEND_YN is always set to 'Y'.
    return QStringLiteral("UPDATE CM_STORE@") + link + QStringLiteral(" ") + QStringLiteral("SET USE_YN='%1', SEND_YN='Y' ").arg(useYn)
        + QStringLiteral("WHERE STORE_IDX=") + lit(storeIdx);
}

inline QString erpPosUpdate(const QString& link, const QString& storeIdx, const QString& posNo, const QString& useYn)
{
    return QStringLiteral("UPDATE SS_MASTER@") + link + QStringLiteral(" ") + QStringLiteral("SET USE_YN='%1', SEND_YN='Y' ").arg(useYn)
        + QStringLiteral("WHERE STORE_IDX=") + lit(storeIdx) + QStringLiteral(" ") + QStringLiteral("AND POS_NO=") + lit(posNo);
}

inline QString erpStoreInsert(const QString& link, const QStringList& sixteenValues)
{
    // The values are not counted here: each one is quoted and placed in VALUES in list order, so
    // the list must follow the sixteen columns one to one.
    QStringList quoted;
    for (const QString& v : sixteenValues)
        quoted << lit(v);
    return QStringLiteral("INSERT INTO CM_STORE@") + link + QStringLiteral(" ")
        + QStringLiteral("(STORE_IDX,STORE_CD,STORE_NM,CEO_NM,BIZ_NO,TEL_NO,CP_NO,ZIP_NO,ADDR,EMAIL_ADDR,")
        + QStringLiteral("HOME_PAGE,PWD,BIGO,USE_YN,SEND_YN,VENID) VALUES (") + quoted.join(QLatin1Char(',')) + QStringLiteral(")");
}

inline QString erpPosInsert(const QString& link, const QStringList& twelveValues)
{
    // As in erpStoreInsert, the values go in list order and must line up with the twelve columns.
    QStringList quoted;
    for (const QString& v : twelveValues)
        quoted << lit(v);
    return QStringLiteral("INSERT INTO SS_MASTER@") + link + QStringLiteral(" ")
        + QStringLiteral("(STORE_IDX,POS_NO,AFF_NM,ERP_USE_YN,SPAD_USE_YN,VAN_GB,TM_NO,POS_NM,STORE_CD,IP_ADDR,USE_YN,SEND_YN)")
        + QStringLiteral(" VALUES (") + quoted.join(QLatin1Char(',')) + QStringLiteral(")");
}

inline QString authcodeInstallBlock()
{
    // The call uses named notation with nine bind placeholders; the caller must bind ARG_RETURN
    // and ARG_RETURN_MSG as out binds to read the procedure's result.
    return QStringLiteral("BEGIN AUTHCODE_INSTALL2(ARG_AUTHCONFIRM_IDX => :ARG_AUTHCONFIRM_IDX, ARG_STATE => :ARG_STATE, "
                          "ARG_EMPLOYEE_IDX => :ARG_EMPLOYEE_IDX, ARG_AUTH_STORE_IDX => :ARG_AUTH_STORE_IDX, "
                          "ARG_OWNER_COMPUTER_OLD => :ARG_OWNER_COMPUTER_OLD, ARG_COMMAND => :ARG_COMMAND, "
                          "ARG_VERSION => :ARG_VERSION, ARG_RETURN => :ARG_RETURN, ARG_RETURN_MSG => :ARG_RETURN_MSG); END;");
}

} // namespace consolesql
