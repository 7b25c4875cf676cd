#pragma once

#include "records/RecordStatement.h"

#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TBrandEdit;
class TDropDownComboBox;

// The installer fields and the filters of the record list, laid out in the left
// part of the installer group (x from 8 to 435).
struct TRecordFilterBar
{
    explicit TRecordFilterBar(QWidget* group);

    // The filters in force, for the given vendor tree and computer.
    RecordStatement::Filters filters(const QString& vendorIdx, const QString& computerName) const;

    QLineEdit* EditVendorNM = nullptr;
    QLineEdit* EditEmployeeNM = nullptr;
    QComboBox* OptionAuthState = nullptr;
    QComboBox* bsSkinComboBox3 = nullptr;
    QComboBox* OptionHardware = nullptr;
    TBrandEdit* EditBrandName = nullptr;
    QPushButton* BtnBrandSelect = nullptr;
    TDropDownComboBox* OptionStoreName = nullptr;
    QLineEdit* EditStoreName = nullptr;
    QPushButton* bsSkinButton1 = nullptr;
};
