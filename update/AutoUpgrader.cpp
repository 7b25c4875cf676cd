/*
 * Drives the console's update: a check of the information file that waits inside the calling
 * thread, an upgrade that runs TUpgradeRun on its own QThread and reports back through a queued
 * call, and the restart into the installed release. m_thread marks an upgrade under way: Upgrade
 * sets it, and finishUpgrade or stopTransfer wait for the thread, delete it and clear it. m_cancel
 * is handed to the run so it can be asked to stop. The run reports through the TUpgradeUi
 * overrides, which forward to the assigned callbacks and swallow anything they throw. Setting the
 * install folder also finishes or undoes a switch to a new release left in its work folder.
 */
#include "update/AutoUpgrader.h"

#include "platform/ProcessRestart.h"
#include "platform/ReleaseHandOver.h"
#include "support/MessageBox.h"
#include "update/ReleaseBuildInfo.h"
#include "update/ReleaseSignature.h"
#include "update/UpdateRelease.h"
#include "update/UpdateTransfer.h"
#include "update/UpgradeLog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

TacAutoUpgrader::TacAutoUpgrader(QObject* parent)
    : QObject(parent)
    , m_executablePath(QCoreApplication::applicationFilePath())
    , m_publicKey(ReleaseSignature::builtInPublicKey())
{
    // Called through the setter rather than set in the initializer list, so an interrupted switch
    // is settled when the upgrader is built.
    setInstallFolder(QCoreApplication::applicationDirPath());
}

TacAutoUpgrader* CreateConsoleUpgrader(QObject* owner)
{
    auto* upgrader = new TacAutoUpgrader(owner);
    upgrader->setObjectName(QStringLiteral("AutoUpgrader"));
    upgrader->setInfoFileURL(QStringLiteral("http://"));
    upgrader->setVersionControl(TacAutoUpgrader::byNumber);
    // This build's number is the one CheckUpdate and Upgrade compare the offered release against.
    upgrader->setVersionNumber(QString::fromLatin1(BuiltVersionNumber()));
    upgrader->setShowMessages(TacAutoUpgrader::mConnLost | TacAutoUpgrader::mLostFile);
    upgrader->setWizardEnabled(false);
    return upgrader;
}

TacAutoUpgrader::~TacAutoUpgrader()
{
    // A running transfer is asked to stop and joined before the members it uses are destroyed.
    stopTransfer();
}

void TacAutoUpgrader::setInstallFolder(const QString& folder)
{
    m_installFolder = folder;
    const UpdateRelease::Folders folders(folder);
    // Nothing is recovered while an upgrade runs, since the folders belong to it, or when no work
    // folder exists, since then nothing was interrupted.
    if (isUpgrading() || !QFileInfo::exists(folders.work()))
        return;
    std::vector<std::string> restored;
    switch (platform::recoverRelease(folders.releaseFolders(), &restored)) {
    case platform::ReleaseRecovery::Failed:
        // Left as it is: nothing may be lost, and the next start tries again.
        qCWarning(lcUpgrade) << "an interrupted update in" << folders.work() << "cannot be undone";
        return;
    case platform::ReleaseRecovery::RolledBack: {
        qCWarning(lcUpgrade) << "an interrupted update was undone; the earlier release is back";
        const QString self = QFileInfo(m_executablePath).fileName();
        // The running program was taken back only when the executable sits directly in this
        // install folder and its file name is among the restored ones. For example, with folder
        // /opt/c, executable /opt/c/console and "console" restored, it was taken back.
        const bool selfRestored = QFileInfo(m_executablePath).absolutePath() == QFileInfo(folder).absoluteFilePath()
            && std::find(restored.begin(), restored.end(), self.toStdString()) != restored.end();
        if (selfRestored) {
            // This process runs the program that was taken back: start the restored one.
            QTimer::singleShot(0, this, [this] { restart(false); });
        }
        break;
    }
    case platform::ReleaseRecovery::Confirmed:
        qCInfo(lcUpgrade) << "the new release has started; the earlier one is removed";
        break;
    case platform::ReleaseRecovery::None:
        break;
    }
    // Reached after a rollback, a confirmation or no recovery; the work folder is removed so the
    // next start finds nothing to settle.
    platform::removeTree(folders.work().toStdString());
}

QString TacAutoUpgrader::UnpackFolder() const
{
    return UpdateRelease::Folders(m_installFolder).stage();
}

bool TacAutoUpgrader::CheckUpdate()
{
    // m_checking refuses a second check while the first is still waiting for the information file.
    if (m_checking || isUpgrading())
        return false;
    if (m_versionControl != byNumber) {
        qCWarning(lcUpgrade) << "no update: releases are compared by number only";
        return false;
    }
    m_checking = true;
    // Lets the code detect that this object was deleted during the fetch, before any member is
    // touched.
    QPointer<TacAutoUpgrader> self(this);
    const std::unique_ptr<QNetworkAccessManager> client(UpdateTransfer::newClient());
    QByteArray info;
    QString error;
    const bool fetched = UpdateTransfer::fetchDocument(*client, QUrl(m_infoFileUrl), m_checkTimeoutMs,
                                                       UpdateRelease::MaxInfoFileBytes, info, error);
    if (!self)
        return false; // the window went away while the check waited
    // Reset only after the QPointer check, since after a deletion no member may be written.
    m_checking = false;
    if (!fetched) {
        qCInfo(lcUpgrade) << "no update: the information file cannot be fetched:" << error;
        return false;
    }
    // evaluate decides availability against the trusted key and this build's number; its reason
    // explains a refusal.
    const UpdateRelease::Offer offer =
        UpdateRelease::evaluate(info, m_publicKey, m_versionNumber, InfoProduct::Console,
                                UpdateRelease::infoFileName(QUrl(m_infoFileUrl)));
    if (!offer.available)
        qCWarning(lcUpgrade) << "no update:" << offer.reason;
    return offer.available;
}

void TacAutoUpgrader::Upgrade()
{
    if (isUpgrading())
        return;
    // Cleared so a cancel request left from an earlier run does not end this one at once.
    m_cancel = false;
    m_lastMessage.clear();
    TUpgradeRun::Settings settings;
    settings.infoUrl = QUrl(m_infoFileUrl);
    settings.versionNumber = m_versionNumber;
    settings.publicKey = m_versionControl == byNumber ? m_publicKey : QByteArray();
    settings.installFolder = m_installFolder;
    settings.infoTimeoutMs = m_checkTimeoutMs;
    settings.progressBound = m_progressBound;
    settings.tellConnectionLost = m_showMessages & mConnLost;
    settings.askLostFile = m_showMessages & mLostFile;
    settings.moveHook = m_moveHook;
    settings.handOver = m_handOver;
    // The settings are captured by value, so the thread works on its own copy and later setter
    // calls do not reach the run.
    m_thread = QThread::create([this, settings] {
        TUpgradeRun run(settings, this, this, m_cancel);
        const int result = run.run();
        // The result goes back with a queued call, so finishUpgrade runs on this object's thread
        // while the transfer thread ends.
        QMetaObject::invokeMethod(this, [this, result] { finishUpgrade(result); }, Qt::QueuedConnection);
    });
    m_thread->setObjectName(QStringLiteral("AutoUpgrader transfer"));
    m_thread->start();
}

void TacAutoUpgrader::stopTransfer()
{
    if (!m_thread)
        return;
    m_cancel = true;
    // Blocks until the run has seen m_cancel and returned; only then is the thread deleted and
    // isUpgrading false.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

void TacAutoUpgrader::finishUpgrade(int result)
{
    if (m_thread) {
        // The queued call is the thread's last act, so this wait is short; handlers of
        // UpgradeFinished then see isUpgrading false.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    emit UpgradeFinished(result);
    // Only Installed restarts; every other result leaves the console running.
    if (result == Installed)
        restart(m_handOver);
}

void TacAutoUpgrader::restart(bool handOver)
{
    // The arguments without the program name are passed on to the new process.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // A restarter set by tests replaces both the hand-over and the in-process restart.
    if (m_restarter) {
        m_restarter(m_executablePath, arguments);
        return;
    }
    if (handOver) {
        // The staged release goes in once this process has ended: the helper
        // waits for it, switches and starts the installed console.
        const platform::ReleaseFolders folders = UpdateRelease::Folders(m_installFolder).releaseFolders();
        QApplication::closeAllWindows();
        std::vector<std::string> args;
        for (const QString& a : arguments)
            args.push_back(a.toStdString());
        // A result of 0 means the helper did not start; the console quits either way.
        if (platform::startHandOver(folders, args) == 0) {
            qCWarning(lcUpgrade) << "the switch helper cannot be started; the release stays staged until the next update";
            platform::removeTree(folders.stage);
        }
        QCoreApplication::quit();
        return;
    }
    // If the new release cannot replace this process, undoRelease puts the earlier release back.
    if (!restartConsole(m_executablePath, arguments)) {
        // The new release cannot be started: the old one goes back, and the
        // console ends as its windows have closed.
        qCWarning(lcUpgrade) << "the new release cannot be started:" << m_executablePath;
        platform::undoRelease(UpdateRelease::Folders(m_installFolder).releaseFolders());
    }
}

bool TacAutoUpgrader::restartConsole(const QString& program, const QStringList& arguments)
{
    // The windows close the normal way first, so the session is closed and
    // journalled as on any other end of the program.
    QApplication::closeAllWindows();
    std::vector<std::string> args;
    for (const QString& a : arguments)
        args.push_back(a.toLocal8Bit().toStdString());
    // The console quits only once the replacement has started.
    if (!platform::replaceProcess(QFile::encodeName(program).toStdString(), args))
        return false;
    QCoreApplication::quit();
    return true;
}

void TacAutoUpgrader::fileStart(const QString& url)
{
    try {
        if (OnFileStart)
            OnFileStart(url);
    } catch (...) {
    }
}

void TacAutoUpgrader::progress(int elapsedSeconds, int remainingSeconds, int filePercent, int totalPercent,
                               qint64 bytesPerSecond)
{
    try {
        if (OnProgress)
            OnProgress(elapsedSeconds, remainingSeconds, filePercent, totalPercent, bytesPerSecond);
    } catch (...) {
    }
}

bool TacAutoUpgrader::fileDone(const QString& localName)
{
    try {
        if (OnFileDone)
            return OnFileDone(localName);
    } catch (...) {
    }
    // No callback, or one that threw, counts as the file being usable.
    return true;
}

int TacAutoUpgrader::message(const QString& text, int kind)
{
    // Stored before the box is shown so LastMessage reports it even while the box is open.
    m_lastMessage = text;
    return TMessageBox::show(QApplication::activeModalWidget(), text, kind);
}

void TacAutoUpgrader::openInBrowser(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}
