/*
 * Builds an install record from a query row, turns the postal code into digits only, and maps
 * record states to head-office command codes.
 */
#include "commands/InstallRecord.h"

#include "records/OraQuery.h"

TInstallRecord TInstallRecord::fromCurrentRow(const TOraQuery& q)
{
    // Every column is read as text; only STATE is read as a number.
    const auto t = [&q](const char* column) { return q.FieldText(QLatin1String(column)); };
    TInstallRecord r;
    r.state = q.FieldInt(QStringLiteral("STATE"));
    r.authConfirmIdx = t("AUTHCONFIRM_IDX");
    r.storeIdx = t("STORE_IDX");
    r.storeNm = t("STORE_NM");
    r.ceoNm = t("CEO_NM");
    r.bizNo = t("BIZ_NO");
    r.telNo = t("TEL_NO");
    r.cpNo = t("CP_NO");
    r.zipNo = t("ZIP_NO");
    r.addr = t("ADDR");
    r.emailAddr = t("EMAIL_ADDR");
    r.homePage = t("HOME_PAGE");
    r.vanId = t("VAN_ID");
    r.posNo = t("POS_NO");
    r.serverDblink = t("SERVER_DBLINK");
    r.brandIdx = t("BRAND_IDX");
    r.franchiseIdx = t("FRANCHISE_IDX");
    r.serverIdx = t("SERVER_IDX");
    r.brandNm = t("BRAND_NM");
    r.serverIp = t("SERVER_IP");
    r.serverId = t("SERVER_ID");
    r.serverPwd = t("SERVER_PWD");
    return r;
}

QString TInstallRecord::zipDigits() const
{
    // For example, "123-456" becomes "123456".
    QString z = zipNo;
    z.remove(QLatin1Char('-'));
    return z;
}

int CommandCode(int state)
{
    switch (state) {
    case 1:
        return 5;
    case 2:
        return 6;
    case 3:
        return 7;
    case 4:
        return 8;
    case 9:
        return 9;
    default:
        // For example, state 5 gives 0, which neither IsInstallCommand nor IsRemoveCommand
        // accepts.
        return 0;
    }
}
