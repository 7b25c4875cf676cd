#pragma once

#include "check/CheckReport.h"
#include "check/InstallCheck.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

// The installation check view: runs the check when it opens, lists every item
// with its verdict and evidence, offers the repairs (asking first), saves the
// report as a text file and checks again on request. Created for one use and
// shown modally from the record panel's button "설치 점검".
class TfmInstallCheck : public QDialog
{
    Q_OBJECT

public:
    // Where each run takes this computer and head office from: asked anew
    // every run, since the head-office session may have gone meanwhile.
    using ContextSource = std::function<TCheckContext()>;

    TfmInstallCheck(ContextSource source, const QString& repairLogPath, QWidget* parent = nullptr);

    // The record panel's button that opens the view.
    static QPushButton* CreateButton(QWidget* parent);

    void BtnRecheckClick();
    void BtnRepairClick();
    void BtnSaveReportClick();

    const TCheckReport& report() const { return m_report; }
    // Shows a report without running the check (the view of a saved run).
    void showReport(const TCheckReport& report);

    // Tests act on the view once it is shown and its first check has run.
    static void setShownHook(std::function<void(TfmInstallCheck&)> hook);

    QLabel* LblSummary = nullptr;
    QTreeWidget* TreeCheck = nullptr;
    QPushButton* BtnRecheck = nullptr;
    QPushButton* BtnRepair = nullptr;
    QPushButton* BtnSaveReport = nullptr;
    QPushButton* BtnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runCheck();
    int message(const QString& text, int kind = 1);

    ContextSource m_source;
    QString m_logPath;
    TCheckReport m_report;
    bool m_shown = false;
};
