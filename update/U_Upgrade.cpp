/*
 * The modal update notice. It lists the release's files and a note read from the database, starts
 * the upgrader when asked, and shows progress through callbacks it installs on the upgrader on its
 * first show. A package file is unpacked on a worker thread while a local event loop keeps the
 * window painting. Closing is allowed only after an update has started and while no unpack runs.
 * FormClose then clears the callbacks, and the destructor does the same if the dialog is freed
 * without closing, so the upgrader never calls into a freed window.
 */
#include "update/U_Upgrade.h"

#include "records/OraQuery.h"
#include "support/OraSession.h"
#include "update/AutoUpgrader.h"
#include "update/CabArchive.h"
#include "update/InfoFile.h"
#include "update/UpdateRelease.h"
#include "update/UpgradeLog.h"
#include "update/UpgradeMessages.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {

const QString kDefaultNote = QStringLiteral("필수 개선사항이 적용되었습니다.");
const QString CR = QStringLiteral("\r");

// A function-local static shared by every notice, set through setShownHook. An empty hook does
// nothing.
std::function<void(TfmUpgrade&)>& shownHook()
{
    static std::function<void(TfmUpgrade&)> hook;
    return hook;
}

} // namespace

void TfmUpgrade::setShownHook(std::function<void(TfmUpgrade&)> hook)
{
    shownHook() = std::move(hook);
}

TfmUpgrade::TfmUpgrade(TacAutoUpgrader* upgrader, TOraSession* session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_upgrader(upgrader)
{
    setObjectName(QStringLiteral("fmUpgrade"));
    setModal(true);
    // The dialog is deleted after closing, so the destructor calls FormClose only when closing was
    // bypassed.
    setAttribute(Qt::WA_DeleteOnClose);
    buildParts();
    ExecQuery = new TOraQuery(QStringLiteral("ExecQuery"), this);
    ExecQuery->setObjectName(QStringLiteral("ExecQuery"));
    ExecQuery->setSession(session);
    UpgradeCABFile = new TCabArchive(this);
    UpgradeCABFile->setObjectName(QStringLiteral("UpgradeCABFile"));
    // FormCreate needs the built parts and the upgrader's file list, so it runs last.
    FormCreate();
}

TfmUpgrade::~TfmUpgrade()
{
    if (!m_closed)
        FormClose(); // freed without closing: the upgrader must not call into it
}

void TfmUpgrade::FormCreate()
{
    setWindowTitle(QStringLiteral("외식 인증 업데이트"));
    MsgLabel->setText(QStringLiteral("업데이트가 있습니다."));
    m_updateStarted = false;

    // The height covers the top panel plus one page, which showPage places below the panel.
    setFixedSize(ShowPage->width(), TopPanel->height() + ShowPage->height());
    showPage(ShowPage);

    for (const QString& entry : m_upgrader->InfoFileFiles())
        MemoFileList->appendPlainText(UrlFileName(entry));
}

void TfmUpgrade::showPage(QWidget* page)
{
    // The page fills the client area below the top panel.
    page->setGeometry(0, TopPanel->height(), width(), height() - TopPanel->height());
    // There are only two pages, and showing one hides the other.
    page->show();
    (page == ShowPage ? PrograssPage : ShowPage)->hide();
}

void TfmUpgrade::FormShow()
{
    QString note = GetUpgradeNote();
    // The note is built with CR separators, and the database text may hold CRLF, so both are
    // turned into LF for the text box.
    note.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(CR, QStringLiteral("\n"));
    MemoInfo->setPlainText(note);

    // Installed on first show rather than in the constructor; FormClose clears them again.
    m_upgrader->OnFileDone = [this](const QString& f) { return AutoUpgraderFileDone(f); };
    m_upgrader->OnFileStart = [this](const QString& url) { AutoUpgraderFileStart(url); };
    m_upgrader->OnProgress = [this](int elapsed, int remaining, int filePercent, int totalPercent, qint64 rate) {
        AutoUpgraderProgress(elapsed, remaining, filePercent, totalPercent, rate);
    };
    // UniqueConnection keeps a repeated call from connecting the slot twice.
    connect(m_upgrader, &TacAutoUpgrader::UpgradeFinished, this, &TfmUpgrade::AutoUpgraderStopped,
            Qt::UniqueConnection);
}

QString TfmUpgrade::GetUpgradeNote()
{
    QString result = kDefaultNote;
    TOraSession* session = ExecQuery->session();
    if (session && session->Connected()) {
        // Closes any query left open before setting the new SQL. ORDER BY with ROWNUM<2 picks the
        // newest row of type '6' by creation date.
        ExecQuery->Close();
        ExecQuery->setSQL(QStringLiteral(
            "SELECT LST.* FROM (SELECT UPGRADE_NOTE,UPGRADE_VERSION,UPGRADE_TITLE FROM ESS_UPGRADE@LEDGROVEUSER "
            "WHERE UPGRADE_TYPE='6' ORDER BY UPGRADE_CREATE_DATE DESC ) LST WHERE ROWNUM<2"));
        try {
            ExecQuery->Open();
            if (!ExecQuery->IsEmpty()) {
                result = QStringLiteral("Version : ") + ExecQuery->FieldText(QStringLiteral("UPGRADE_VERSION")) + CR + CR
                    + QStringLiteral("제목 : ") + ExecQuery->FieldText(QStringLiteral("UPGRADE_TITLE")) + CR + CR
                    + QStringLiteral("내용 : ") + ExecQuery->FieldText(QStringLiteral("UPGRADE_NOTE"));
            }
        } catch (const std::exception&) {
            // The note stays the default one.
        }
    }
    // Also reached when no session is connected or the query threw, so the query never stays open.
    ExecQuery->Close();
    return result;
}

void TfmUpgrade::bsSkinButton1Click()
{
    MsgLabel->setText(QStringLiteral("업데이트 진행중입니다. 잠시만 기다리세요."));
    // Marking the update as started is what later lets the dialog close.
    m_updateStarted = true;
    showPage(PrograssPage);
    m_upgrader->Upgrade();
}

void TfmUpgrade::AutoUpgraderFileStart(const QString& fileUrl)
{
    try {
        MemoFile->appendPlainText(UrlFileName(fileUrl) + QStringLiteral("...Loading"));
    } catch (...) {
    }
}

void TfmUpgrade::AutoUpgraderProgress(int elapsedSeconds, int remainingSeconds, int filePercent, int totalPercent,
                                      qint64 bytesPerSecond)
{
    try {
        ElapsedLabel->setText(QString::number(elapsedSeconds) + QStringLiteral("초"));
        EstimatedLabel->setText(QString::number(remainingSeconds) + QStringLiteral("초"));
        // "#,##0": a whole number with thousands separators.
        TransferRateLabel->setText(QLocale(QLocale::English).toString(bytesPerSecond));
        Gauge->setValue(filePercent);
        // repaint draws the file gauge at once, without waiting for the event loop.
        Gauge->repaint();
        TotalGauge->setValue(totalPercent);
    } catch (...) {
    }
}

bool TfmUpgrade::AutoUpgraderFileDone(const QString& fileName)
{
    bool unpacked = true;
    try {
        MemoFile->appendPlainText(fileName + QStringLiteral("...Download Done"));
        // A file that is not a package is only logged and counts as unpacked.
        if (UpdateRelease::isPackage(fileName)) {
            // The package goes into the new release's tree, which is put in
            // place with the other files once every one of them has arrived.
            UpgradeCABFile->setArchiveFile(fileName);
            UpgradeCABFile->setTargetFolder(m_upgrader->UnpackFolder());
            MemoFile->appendPlainText(fileName + QStringLiteral("...Unzip"));
            unpacked = unpackAside();
            if (!unpacked)
                qCWarning(lcUpgrade) << "package not unpacked:" << UpgradeCABFile->errorString();
            MemoFile->appendPlainText(fileName + QStringLiteral("...Deleting"));
            // The package file is removed whether or not it unpacked.
            QFile::remove(fileName);
        }
    } catch (...) {
    }
    // The result goes back to the upgrader through OnFileDone. An exception thrown before
    // unpacking leaves it true.
    return unpacked;
}

bool TfmUpgrade::unpackAside()
{
    // The window keeps painting and answering while a large package unpacks;
    // the gauge shows that work goes on. It cannot close meanwhile: the
    // archive component belongs to it.
    m_unpacking = true;
    const int value = Gauge->value();
    // A 0..0 range turns the bar into a busy indicator. The old value is restored afterwards.
    Gauge->setRange(0, 0);
    bool unpacked = false;
    QEventLoop wait;
    // The lambda writes unpacked by reference. It is read only after worker->wait(), when the
    // thread has ended.
    QThread* worker = QThread::create([this, &unpacked] { unpacked = UpgradeCABFile->ExtractAll(); });
    connect(worker, &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    // User input is excluded, so clicks wait, while painting and timers still run. The loop quits
    // on the thread's finished signal.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // Makes sure the thread has fully ended before it is deleted.
    worker->wait();
    delete worker;
    Gauge->setRange(0, 100);
    Gauge->setValue(value);
    m_unpacking = false;
    return unpacked;
}

void TfmUpgrade::AutoUpgraderStopped(int result)
{
    // An installed release needs no message here, and a closed window must not be updated.
    if (result == TacAutoUpgrader::Installed || m_closed)
        return;
    QString text = m_upgrader ? m_upgrader->LastMessage() : QString();
    if (text.isEmpty())
        text = result == TacAutoUpgrader::OpenedInBrowser ? UpgradeMessages::openedInBrowser()
                                                          : UpgradeMessages::notStarted();
    // The message is CR-separated: the first line becomes the headline, and every line goes to the
    // log.
    const QStringList lines = text.split(CR);
    MsgLabel->setText(lines.first());
    for (const QString& line : lines)
        MemoFile->appendPlainText(line);
    // The close button appears only after a stop other than an installation.
    CloseButton->show();
    CloseButton->setDefault(true);
    CloseButton->setFocus();
}

void TfmUpgrade::Image1DblClick()
{
    // Counts as started so that FormCloseQuery lets the dialog close, unless an unpack is running.
    m_updateStarted = true;
    setResult(QDialog::Rejected);
    close();
}

bool TfmUpgrade::FormCloseQuery()
{
    // Blocks closing before the update starts and during an unpack, both through the close box and
    // through done().
    return m_updateStarted && !m_unpacking;
}

void TfmUpgrade::FormClose()
{
    m_closed = true;
    // m_closed is set first, so AutoUpgraderStopped ignores later signals even when there is no
    // upgrader.
    if (!m_upgrader)
        return;
    m_upgrader->OnFileDone = nullptr;
    m_upgrader->OnFileStart = nullptr;
    m_upgrader->OnProgress = nullptr;
}

void TfmUpgrade::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent repeats on every show, but the callbacks and the hook are set up only the first
    // time.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
    if (shownHook()) {
        // Deferred to the event loop so the hook sees the dialog fully shown. The hook is checked
        // again because it may have been cleared in the meantime.
        QTimer::singleShot(0, this, [this] {
            if (shownHook())
                shownHook()(*this);
        });
    }
}

void TfmUpgrade::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfmUpgrade::done(int result)
{
    if (!FormCloseQuery())
        return;
    // done() does not pass through closeEvent, so the same close query and cleanup run here.
    if (!m_closed)
        FormClose();
    QDialog::done(result);
}

bool TfmUpgrade::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        try {
            Image1DblClick();
        } catch (...) {
        }
        // The double click is consumed, so the image never receives it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
