// The record list's statements: each filter's fragment, the quoting of every
// value, and the whole text the record query and the suggestions send.
#include "records/RecordStatement.h"

#include <QTest>

using namespace RecordStatement;

// Data-driven tests: each row of fragments_data pairs one builder's output with the exact text
// expected. The whole-statement tests compare full strings character for character, so every space
// must match, trailing ones included.
class TestRecordStatement : public QObject
{
    Q_OBJECT

private slots:
    void fragments_data()
    {
        // The builders are called here, while the rows are added. So "actual" already holds their
        // finished text, and fragments only has to compare the two columns.
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");

        // Index -1 and index 0 both give the default list of states 1 to 4, and the code is
        // ignored. Every non-empty fragment starts with "AND " and ends with a space, so fragments
        // can be appended one after another.
        QTest::newRow("state: nothing chosen lists 1 to 4")
            << StateFragment(-1, QString()) << QStringLiteral("AND EAC.STATE IN ('1','2','3','4') ");
        QTest::newRow("state: first item lists 1 to 4")
            << StateFragment(0, QString()) << QStringLiteral("AND EAC.STATE IN ('1','2','3','4') ");
        // Index 5 with code "9" yields the number unquoted. The next row shows that a code that is
        // not a number is wrapped in quotes instead, so its text stays inside the literal.
        QTest::newRow("state: a code is a bare number") << StateFragment(5, QStringLiteral("9"))
                                                        << QStringLiteral("AND EAC.STATE=9 ");
        QTest::newRow("state: a code that is no number stays a literal")
            << StateFragment(2, QStringLiteral("1 OR 1=1")) << QStringLiteral("AND EAC.STATE='1 OR 1=1' ");

        // QCOMPARE treats a null QString and an empty QString as equal, so these rows only require
        // that no text is produced.
        QTest::newRow("store: empty") << StoreNameFragment(QString()) << QString();
        // Input made only of spaces, a tab and a carriage return counts as empty once it is
        // trimmed.
        QTest::newRow("store: blanks and controls only") << StoreNameFragment(QStringLiteral(" \t \r")) << QString();
        // In the expected text c, a and f are upper-cased but é stays lower-case, so this row pins
        // upper-casing to ASCII letters only. The outer blanks are trimmed, while the inner space
        // is kept.
        QTest::newRow("store: trimmed, Latin upper-cased, Korean kept")
            << StoreNameFragment(QStringLiteral("  café 김밥 ")) << QStringLiteral("AND UPPER(ESI.STORE_NM) LIKE '%CAFé 김밥%' ");
        // The single quote is doubled inside the literal, so o'neil becomes O''NEIL.
        QTest::newRow("store: a quote is doubled") << StoreNameFragment(QStringLiteral("o'neil"))
                                                   << QStringLiteral("AND UPPER(ESI.STORE_NM) LIKE '%O''NEIL%' ");
        // % and _ reach the LIKE pattern unescaped, placed between the leading and trailing % that
        // the builder adds.
        QTest::newRow("store: wildcards pass") << StoreNameFragment(QStringLiteral("a%b_"))
                                               << QStringLiteral("AND UPPER(ESI.STORE_NM) LIKE '%A%B_%' ");

        // When both a brand index and a name are given, only the index is used, as an exact,
        // quoted match. The name "x" does not appear.
        QTest::newRow("brand: index wins over text") << BrandFragment(QStringLiteral("B'1"), QStringLiteral("x"))
                                                     << QStringLiteral("AND EB.BRAND_IDX='B''1' ");
        QTest::newRow("brand: text without index") << BrandFragment(QString(), QStringLiteral(" pizza "))
                                                   << QStringLiteral("AND UPPER(EB.BRAND_NM) LIKE '%PIZZA%' ");
        QTest::newRow("brand: neither") << BrandFragment(QString(), QStringLiteral("  ")) << QString();

        // The hardware filter appears only for a positive index. Index 0 and index -1 give nothing
        // even with code "3", and unlike the state code this code is always quoted.
        QTest::newRow("hardware: first item has no code") << HardwareFragment(0, QString()) << QString();
        QTest::newRow("hardware: nothing chosen") << HardwareFragment(-1, QStringLiteral("3")) << QString();
        QTest::newRow("hardware: code as literal") << HardwareFragment(2, QStringLiteral("3"))
                                                   << QStringLiteral("AND HARDWARE.OPTION_CD='3' ");

        // View 0 keeps records owned by the named computer or owned by none, with the name's quote
        // doubled. View 1 adds no condition.
        QTest::newRow("computer: basic view") << ComputerFragment(0, QStringLiteral("POS'A"))
                                              << QStringLiteral("AND ((EAC.OWNER_COMPUTER='POS''A') OR (EAC.OWNER_COMPUTER IS NULL)) ");
        QTest::newRow("computer: full view") << ComputerFragment(1, QStringLiteral("POS")) << QString();

        // The vendor id is used twice, as the seed row and as the START WITH root, and both copies
        // have the quote doubled. CONNECT BY then walks down from that root to list every vendor
        // below it.
        QTest::newRow("vendor tree: both literals quoted")
            << VendorSubSelect(QStringLiteral("V'1"))
            << QStringLiteral("SELECT 'V''1' VENDOR_SUB FROM DUAL UNION ALL SELECT EVL.VENDOR_SUB FROM EDM_VENDOR_LINK EVL "
                              "WHERE EVL.VENDOR_SUB IS NOT NULL START WITH EVL.VENDOR_MASTER='V''1' "
                              "CONNECT BY PRIOR EVL.VENDOR_SUB= EVL.VENDOR_MASTER ");
    }
    // Runs once per row of fragments_data.
    void fragments()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // Sets every filter except brandIdx, so the brand name is matched with LIKE. The whole record
    // statement is then checked.
    void recordListWithEveryFilter()
    {
        Filters f;
        f.vendorIdx = QStringLiteral("V'1");
        f.stateIndex = 5;
        f.stateCode = QStringLiteral("9");
        f.storeName = QStringLiteral(" kim's 김밥 ");
        f.brandName = QStringLiteral("a_b");
        f.hardwareIndex = 3;
        f.hardwareCode = QStringLiteral("3");
        f.viewIndex = 0;
        f.computerName = QStringLiteral("POS-01");
        // The expected text is cut into fixed-width literals that split words, and concatenation
        // rejoins them. The conditions follow a set order: the vendor sub-select, the delete flag,
        // state, store name, brand, hardware and computer, with the fixed joins placed in between.
        const QString expected = QStringLiteral(
        "SELECT HARDWARE.OPTION_NM AS HARDWARE_TYPE,EN.SERVER_DBLINK, EAC.*,EE.EMPLOYEE_NM,SOL.OPTION_NM INST"
        "ALL_STATE_TEXT, TO_CHAR(EAC.CREATE_DATE,'YYYY-MM-DD') SERVER_DATE, ESI.*, EB.BRAND_NM,EF.FRANCHISE_I"
        "DX,EF.FRANCHISE_NM,EE1.EMPLOYEE_NM MNG_EMPLOYEE_NM, B_EV.VENDOR_NM BVENDOR_NM,M_EV.VENDOR_NM MVENDOR"
        "_NM,EN.SERVER_IDX,EN.SERVER_IP,EN.SERVER_ID,EN.SERVER_PWD FROM( SELECT STORE_IDX FROM ( SELECT 'V''1"
        "' VENDOR_SUB FROM DUAL UNION ALL SELECT EVL.VENDOR_SUB FROM EDM_VENDOR_LINK EVL WHERE EVL.VENDOR_SUB"
        " IS NOT NULL START WITH EVL.VENDOR_MASTER='V''1' CONNECT BY PRIOR EVL.VENDOR_SUB= EVL.VENDOR_MASTER "
        ") BASE_VENDOR, ECM_STORE_INFO ESI WHERE BASE_VENDOR.VENDOR_SUB IN (ESI.VENDOR_IDX, ESI.MNG_VENDOR_ID"
        "X ) GROUP BY ESI.STORE_IDX ) LST, ECM_STORE_INFO ESI,ECM_BRAND EB,ECM_FRANCHISE EF,ECM_NAMESERVER EN"
        ",ECM_AUTH_CONFIRM EAC,SYSTEM_OPTION_LIST HARDWARE,SYSTEM_OPTION_LIST SOL,ECM_EMPLOYEE EE,ECM_EMPLOYE"
        "E EE1,ECM_VENDOR B_EV,ECM_VENDOR M_EV,SYSTEM_OPTION_LIST SV_GB WHERE LST.STORE_IDX=ESI.STORE_IDX AND"
        " ESI.DELETE_YN='N' AND EAC.STATE=9 AND UPPER(ESI.STORE_NM) LIKE '%KIM''S 김밥%' AND ESI.BRAND_IDX=EB.B"
        "RAND_IDX AND UPPER(EB.BRAND_NM) LIKE '%A_B%' AND EB.FRANCHISE_IDX=EF.FRANCHISE_IDX AND EF.BRAND_NAME"
        "SERVER=EN.SERVER_IDX AND ESI.STORE_IDX=EAC.AUTH_STORE_IDX AND SOL.OPTION_TYPE='TYRA_CONFIRM' AND TO_"
        "CHAR(EAC.STATE)=TO_CHAR(SOL.OPTION_CD) AND HARDWARE.OPTION_TYPE='POS_HARDWARE' AND EAC.POS_VERSION_M"
        "AJOR=HARDWARE.OPTION_CD AND HARDWARE.OPTION_CD='3' AND EAC.EMPLOYEE_IDX=EE.EMPLOYEE_IDX AND ESI.MNG_"
        "EMPLOYEE_IDX=EE1.EMPLOYEE_IDX AND ESI.VENDOR_IDX=B_EV.VENDOR_IDX AND ESI.MNG_VENDOR_IDX=M_EV.VENDOR_"
        "IDX AND ((EAC.OWNER_COMPUTER='POS-01') OR (EAC.OWNER_COMPUTER IS NULL)) AND ((EN.SERVER_FRANCHISE_OR"
        "_STAND=SV_GB.OPTION_CD) AND (SV_GB.OPTION_TYPE='POS_DIVISION') AND (SV_GB.OPTION_NM1='SERVICE')) ORD"
        "ER BY ESI.STORE_NM, EAC.POS_NO");
        QCOMPARE(RecordList(f), expected);
    }

    // State, hardware and computer are all set here, yet none of them appears in the expected
    // text. This shows that suggestions filter only by the vendor tree, the store name and the
    // brand.
    void suggestionsHonourOnlyNameAndBrand()
    {
        Filters f;
        f.vendorIdx = QStringLiteral("V'1");
        f.stateIndex = 5;
        f.stateCode = QStringLiteral("9");
        f.storeName = QStringLiteral("kim's 김밥");
        f.brandIdx = QStringLiteral("B'7");
        f.brandName = QStringLiteral("ignored while an index is set");
        f.hardwareIndex = 3;
        f.hardwareCode = QStringLiteral("3");
        f.computerName = QStringLiteral("POS-01");
        const QString expected = QStringLiteral(
        "SELECT STORE_NM FROM (SELECT 'V''1' VENDOR_SUB FROM DUAL UNION ALL SELECT EVL.VENDOR_SUB FROM EDM_VE"
        "NDOR_LINK EVL WHERE EVL.VENDOR_SUB IS NOT NULL START WITH EVL.VENDOR_MASTER='V''1' CONNECT BY PRIOR "
        "EVL.VENDOR_SUB= EVL.VENDOR_MASTER ) BASE_VENDOR, ECM_STORE_INFO ESI, ECM_BRAND EB,ECM_FRANCHISE EF,E"
        "CM_NAMESERVER EN,SYSTEM_OPTION_LIST ST WHERE ESI.DELETE_YN='N' AND BASE_VENDOR.VENDOR_SUB IN (ESI.VE"
        "NDOR_IDX, ESI.MNG_VENDOR_IDX) AND ESI.BRAND_IDX=EB.BRAND_IDX AND EB.FRANCHISE_IDX=EF.FRANCHISE_IDX A"
        "ND EF.BRAND_NAMESERVER=EN.SERVER_IDX AND ST.OPTION_TYPE='POS_DIVISION' AND EN.SERVER_FRANCHISE_OR_ST"
        "AND=ST.OPTION_CD AND ST.OPTION_NM1='SERVICE' AND UPPER(ESI.STORE_NM) LIKE '%KIM''S 김밥%' AND EB.BRAND"
        "_IDX='B''7' GROUP BY STORE_NM ORDER BY ESI.STORE_NM");
        // GROUP BY STORE_NM makes each matching store name appear once in the suggestions.
        QCOMPARE(StoreNameSuggestions(f), expected);
    }
};

QTEST_GUILESS_MAIN(TestRecordStatement)
#include "tst_recordstatement.moc"
