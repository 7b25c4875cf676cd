#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class TAwayTimer;
class TByteDelay;
class TIniInfo;
class TLoginPanel;
class TRecordPanel;
class TVelUtils;

// The console's one main window. It owns every component for the life of the
// program and publishes the handlers; the bodies of the subsystems' handlers live
// with their subsystems.
class TfmTallyraAuthService : public QWidget
{
    Q_OBJECT

public:
    explicit TfmTallyraAuthService(QWidget* parent = nullptr);
    ~TfmTallyraAuthService() override;

    // --- logged-in installer ---
    bool LoggedIn = false;
    QString LoginIdx;
    QString LoginEmployeeIdx;
    QString LoginVendorIdx;
    QString AppVersion;
    bool FilterEventsEnabled = false;

    // --- message box, the one way the console talks to the installer ---
    int ShowMessageBox(const QString& text, int kind);

    // --- auto-close ---
    void SetAutoClose(bool active);
    void ShowAutoCloseTime(bool full);
    void AutoSleepActiveTimer();
    void AutoSleepSleep();

    // --- panels ---
    void ShowRecordPanel();

    // --- identity cache ---
    void GetLocalIdentity(QString& computerName, QString& ipAddress);
    QString GetLocalComputerName();
    QString GetLocalIPAddress();

    // --- window events ---
    void FormShow();
    bool FormCloseQuery();
    void FormClose();

    // The running executable; tests point it at another file to read its version.
    void setExecutablePath(const QString& path) { m_executablePath = path; }
    QString executablePath() const;

    // --- controls and components, each also found by its objectName ---
    TLoginPanel* PanelLogin = nullptr;
    TRecordPanel* PanelList = nullptr;
    QLabel* LblPosDivision = nullptr;
    QLineEdit* EditID = nullptr;
    QLineEdit* EditPassword = nullptr;
    QPushButton* BtnLogin = nullptr;
    QLabel* ServerStatusPanel1 = nullptr;
    QLabel* AutoSleepPanel = nullptr;

    TIniInfo* IniInfo = nullptr;
    TVelUtils* MainUtil = nullptr;
    TByteDelay* ByteDelay1 = nullptr;
    TAwayTimer* AutoSleep = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fitClientTo(QWidget* panel);

    QString m_executablePath;
    bool m_identityRead = false;
    QString m_computerName;
    QString m_ipAddress;
};
