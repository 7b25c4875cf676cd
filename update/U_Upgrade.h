#pragma once

#include "update/AutoUpgrader.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TCabArchive;
class TOraQuery;
class TOraSession;

// The update notice: shows the newest release note from head office and lets
// the installer start the update, then shows its progress while the
// auto-upgrader fetches the files; packages (CAB) are unpacked as they arrive.
// It cannot be closed before the update has started; a double click on the
// picture at the top left dismisses it. It frees itself when it closes.
class TfmUpgrade : public QDialog
{
    Q_OBJECT

public:
    TfmUpgrade(TacAutoUpgrader* upgrader, TOraSession* session, QWidget* parent = nullptr);
    ~TfmUpgrade() override;

    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    QString GetUpgradeNote();
    void bsSkinButton1Click();
    void Image1DblClick();

    // The auto-upgrader's events while the notice shows.
    void AutoUpgraderFileStart(const QString& fileUrl);
    void AutoUpgraderProgress(int elapsedSeconds, int remainingSeconds, int filePercent, int totalPercent,
                              qint64 bytesPerSecond);
    // False when a package could not be unpacked (the release is then not put in place).
    // The package is unpacked on a thread of its own while the window goes on.
    bool AutoUpgraderFileDone(const QString& fileName);
    // The upgrade ended without installing: the notice says why and offers
    // its close button; the console then goes on with its running release.
    void AutoUpgraderStopped(int result);

    bool UpdateStarted() const { return m_updateStarted; }

    // Test hook: runs once the notice shows, inside its modal loop.
    static void setShownHook(std::function<void(TfmUpgrade&)> hook);

    // --- parts, each also found by its objectName ---
    QWidget* TopPanel = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* MsgLabel = nullptr;
    QWidget* ShowPage = nullptr;
    QTabWidget* ShowPageBox = nullptr;
    QWidget* bsSkinTabSheet1 = nullptr;
    QWidget* bsSkinTabSheet2 = nullptr;
    QPlainTextEdit* MemoInfo = nullptr;
    QPlainTextEdit* MemoFileList = nullptr;
    QPushButton* bsSkinButton1 = nullptr;
    QWidget* PrograssPage = nullptr;
    QPlainTextEdit* MemoFile = nullptr;
    QProgressBar* Gauge = nullptr;
    QProgressBar* TotalGauge = nullptr;
    QLabel* ElapsedLabel = nullptr;
    QLabel* EstimatedLabel = nullptr;
    QLabel* TransferRateLabel = nullptr;
    QPushButton* CloseButton = nullptr; // on the progress page, shown after a stop
    TOraQuery* ExecQuery = nullptr;
    TCabArchive* UpgradeCABFile = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // Every way of closing (Alt+F4, Esc, a result) passes the close query.
    void done(int result) override;

private:
    void buildParts();
    void showPage(QWidget* page);
    bool unpackAside();

    QPointer<TacAutoUpgrader> m_upgrader; // the main window's; may go first at teardown
    bool m_updateStarted = false;
    bool m_shown = false;
    bool m_closed = false;
    bool m_unpacking = false;
};
