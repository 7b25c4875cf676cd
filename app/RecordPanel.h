#pragma once

#include <QWidget>

class QGroupBox;

// The record panel, 881 x 636: the installer group at the top, the record grid
// group in the middle and the install group at the bottom; the window's status
// bar lies over the bottom edge. The subsystems fill the three groups.
class TRecordPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 881;
    static constexpr int Height = 636;
    static constexpr int InstallerHeight = 173;
    static constexpr int InstallHeight = 197;
    static constexpr int StatusHeight = 21;

    explicit TRecordPanel(QWidget* parent = nullptr);

    QGroupBox* GroupInstaller = nullptr;   // "설치자 정보"
    QGroupBox* GroupAuthInfo = nullptr;    // "인증 정보"
    QGroupBox* GroupInstallInfo = nullptr; // "설치 정보"
};
