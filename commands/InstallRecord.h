#pragma once

#include <QString>

class TOraQuery;

// The selected installation record as a command reads it: every value as text
// (a null column reads as the empty string), taken once when the button is
// pressed, so that nothing a later step does to the window changes what the
// command writes.
struct TInstallRecord
{
    int state = 0;
    QString authConfirmIdx;
    QString storeIdx;
    QString storeNm;
    QString ceoNm;
    QString bizNo;
    QString telNo;
    QString cpNo;
    QString zipNo;
    QString addr;
    QString emailAddr;
    QString homePage;
    QString vanId;
    QString posNo;
    QString serverDblink;
    // the POS configuration
    QString brandIdx;
    QString franchiseIdx;
    QString serverIdx;
    QString brandNm;
    QString serverIp;
    QString serverId;
    QString serverPwd;
    // this computer
    QString computerName;
    QString ipAddress;

    // The current row of the record query; the keys and the computer name are
    // the caller's (the detail panel's hidden fields and its computer field).
    static TInstallRecord fromCurrentRow(const TOraQuery& query);

    // The postal code as the databases store it: every "-" removed.
    QString zipDigits() const;
};

// The command code head office receives for a state: 1→5 install, 2→6 remove,
// 3→7 reinstall, 4→8 re-remove, 9→9 return-removal; 0 for any other state.
int CommandCode(int state);

inline bool IsInstallCommand(int code)
{
    return code == 5 || code == 7;
}
inline bool IsRemoveCommand(int code)
{
    return code == 6 || code == 8;
}
inline constexpr int ReturnRemovalCommand = 9;
