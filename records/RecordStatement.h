#pragma once

#include <QString>

// The record list's statements, built from the filters in force. Every value
// enters as a quoted literal (SqlQuote); the state code alone is a bare number.
namespace RecordStatement {

// The filters as the record panel holds them.
struct Filters
{
    QString vendorIdx;       // the logged-in installer's vendor, root of the tree
    int stateIndex = -1;     // item of the state list; 0 or less: no state chosen
    QString stateCode;       // code of that item
    QString storeName;       // text of the store-name field
    QString brandIdx;        // brand picked in the brand dialog, empty otherwise
    QString brandName;       // text of the brand field
    int hardwareIndex = -1;  // item of the hardware list
    QString hardwareCode;    // code of that item
    int viewIndex = 0;       // 0: this computer's and unbound slots; else every slot
    QString computerName;    // this computer's name
};

// Leading and trailing blanks and control characters removed.
QString TrimText(const QString& text);
// The search pattern of a name field: "%" + trimmed, upper-cased text + "%".
QString NamePattern(const QString& text);

QString VendorSubSelect(const QString& vendorIdx);
QString StateFragment(int stateIndex, const QString& stateCode);
QString StoreNameFragment(const QString& storeName);
QString BrandFragment(const QString& brandIdx, const QString& brandName);
QString HardwareFragment(int hardwareIndex, const QString& hardwareCode);
QString ComputerFragment(int viewIndex, const QString& computerName);

// The record query with every filter.
QString RecordList(const Filters& f);
// The store-name suggestions: vendor tree, division, deletion mark, store-name
// and brand filters only.
QString StoreNameSuggestions(const Filters& f);

// The two option lists.
QString AuthStateOptions();
QString HardwareOptions();

} // namespace RecordStatement
