/*
 * Builds the modal installation-check dialog: a summary label, a three-column tree of check items
 * grouped by section, and four buttons. The first show schedules runCheck on the event loop.
 * runCheck asks m_source for a context, or uses a default TCheckContext when there is none, runs
 * InstallCheck::Run and passes the result to showReport. showReport keeps the result in m_report,
 * which the repair and save buttons read later. Repairing asks once, applies and logs every repair
 * of that stored report, then runs the check again. Exceptions from the button handlers and from
 * the first run are shown in a message box instead of leaving the Qt slot.
 */
#include "check/U_InstallCheck.h"

#include "check/CheckRepair.h"
#include "check/ReportFileDialog.h"
#include "support/MessageBox.h"
#include "support/WaitIndicator.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <exception>

namespace {

// A function-local static holds one hook shared by every dialog instance; it stays empty until
// setShownHook assigns one, and each later call replaces it.
std::function<void(TfmInstallCheck&)>& shownHook()
{
    static std::function<void(TfmInstallCheck&)> hook;
    return hook;
}

// Maps each of the four verdicts to a fixed RGB colour. The verdict column uses it for its text,
// and the summary background uses the Ok and Problem colours only; any other value yields a
// default-constructed QColor.
QColor verdictColor(CheckVerdict v)
{
    switch (v) {
    case CheckVerdict::Ok:
        return QColor(0x1b, 0x7f, 0x2a);
    case CheckVerdict::Note:
        return QColor(0xb0, 0x6a, 0x00);
    case CheckVerdict::Problem:
        return QColor(0xc6, 0x28, 0x28);
    case CheckVerdict::Unchecked:
        return QColor(0x60, 0x60, 0x60);
    }
    return {};
}

// Auto-default is off, so pressing Enter in the dialog does not trigger one of these buttons as
// the default button.
QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setMinimumSize(96, 30);
    return b;
}

} // namespace

TfmInstallCheck::TfmInstallCheck(ContextSource source, const QString& repairLogPath, QWidget* parent)
    : QDialog(parent)
    , m_source(std::move(source))
    , m_logPath(repairLogPath)
{
    setObjectName(QStringLiteral("fmInstallCheck"));
    setWindowTitle(QStringLiteral("설치 점검"));
    resize(960, 640);

    LblSummary = new QLabel(QStringLiteral("점검 중…"), this);
    LblSummary->setObjectName(QStringLiteral("LblSummary"));
    LblSummary->setWordWrap(true);
    LblSummary->setMargin(8);
    QFont big = LblSummary->font();
    // Scales the label's current font by 1.2 and makes it bold; for example, a 9-point font
    // becomes 10.8 points.
    big.setPointSizeF(big.pointSizeF() * 1.2);
    big.setBold(true);
    LblSummary->setFont(big);

    TreeCheck = new QTreeWidget(this);
    TreeCheck->setObjectName(QStringLiteral("TreeCheck"));
    TreeCheck->setColumnCount(3);
    TreeCheck->setHeaderLabels({QStringLiteral("항목"), QStringLiteral("판정"), QStringLiteral("내용과 근거")});
    TreeCheck->setRootIsDecorated(false);
    TreeCheck->setUniformRowHeights(false);
    // Evidence lines are kept whole (paths, values): the column takes the
    // longest line and the view scrolls sideways.
    TreeCheck->setWordWrap(false);
    TreeCheck->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeCheck->header()->setStretchLastSection(false);
    // Only the evidence column follows its contents, and the last section no longer stretches;
    // columns 0 and 1 keep the fixed widths set below.
    TreeCheck->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    TreeCheck->setColumnWidth(0, 170);
    TreeCheck->setColumnWidth(1, 72);

    BtnRecheck = button(this, "BtnRecheck", QStringLiteral("다시 점검"));
    BtnRepair = button(this, "BtnRepair", QStringLiteral("수리…"));
    BtnSaveReport = button(this, "BtnSaveReport", QStringLiteral("보고서 저장…"));
    BtnClose = button(this, "BtnClose", QStringLiteral("닫기"));
    // Stays disabled until showReport receives a report with at least one repair.
    BtnRepair->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnRecheck);
    buttons->addWidget(BtnRepair);
    buttons->addStretch(1);
    buttons->addWidget(BtnSaveReport);
    buttons->addWidget(BtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblSummary);
    layout->addWidget(TreeCheck, 1);
    layout->addLayout(buttons);

    // Wraps a member handler so that a std::exception it throws is caught and shown, rather than
    // propagating through Qt's event loop; what() gives narrow bytes, so they are decoded with the
    // local 8-bit codec.
    const auto guarded = [this](void (TfmInstallCheck::*handler)()) {
        return [this, handler] {
            try {
                (this->*handler)();
            } catch (const std::exception& e) {
                message(QString::fromLocal8Bit(e.what()));
            }
        };
    };
    connect(BtnRecheck, &QPushButton::clicked, this, guarded(&TfmInstallCheck::BtnRecheckClick));
    connect(BtnRepair, &QPushButton::clicked, this, guarded(&TfmInstallCheck::BtnRepairClick));
    connect(BtnSaveReport, &QPushButton::clicked, this, guarded(&TfmInstallCheck::BtnSaveReportClick));
    // Close accepts the dialog directly, without the exception wrapper.
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Returns an unconnected button; whoever places it must connect it to open the dialog.
QPushButton* TfmInstallCheck::CreateButton(QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("설치 점검"), parent);
    b->setObjectName(QStringLiteral("BtnInstallCheck"));
    b->setAutoDefault(false);
    b->setToolTip(QStringLiteral("로컬 데이터베이스, 별칭, 본사, ERP, 레지스트리가 본사의 기록과 맞는지 점검합니다."));
    return b;
}

void TfmInstallCheck::setShownHook(std::function<void(TfmInstallCheck&)> hook)
{
    shownHook() = std::move(hook);
}

// Every message goes through TMessageBox with this dialog as parent. The header gives kind a
// default of 1; the repair question passes 2 and compares the answer with TMessageBox::Ok.
int TfmInstallCheck::message(const QString& text, int kind)
{
    return TMessageBox::show(this, text, kind);
}

void TfmInstallCheck::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // m_shown limits the automatic check to the first show; hiding and showing the dialog again
    // keeps the last report.
    if (m_shown) {
        return;
    }
    m_shown = true;
    // Open first, so the installer sees the view while the check runs.
    QTimer::singleShot(0, this, [this] {
        // The zero-delay timer runs the check once control returns to the event loop, after the
        // dialog has appeared. The hook is called after the run even when runCheck threw a
        // std::exception.
        try {
            runCheck();
        } catch (const std::exception& e) {
            message(QString::fromLocal8Bit(e.what()));
        }
        if (shownHook()) {
            shownHook()(*this);
        }
    });
}

void TfmInstallCheck::runCheck()
{
    // The indicator lives until runCheck returns or throws.
    TWaitIndicator wait(QStringLiteral("설치 상태를 점검하는 중입니다..."));
    LblSummary->setText(QStringLiteral("점검 중…"));
    LblSummary->repaint(); // the check blocks the window until it is done
    // Recheck and repair also come through here, so m_report and the tree are replaced on every
    // run.
    showReport(InstallCheck::Run(m_source ? m_source() : TCheckContext()));
}

void TfmInstallCheck::showReport(const TCheckReport& report)
{
    // m_report is what repair and report saving read, so a report passed in directly can be
    // repaired and saved like one from a fresh run.
    m_report = report;
    setWindowTitle(QStringLiteral("설치 점검 - ") + report.computerName);
    const bool good = report.exitCode() == 0;
    const QStringList wrong = report.wrongItems();
    // Wrong items, when there are any, go on a second line separated by a middle dot.
    LblSummary->setText(wrong.isEmpty() ? report.summaryLine()
                                        : report.summaryLine() + QLatin1Char('\n') + wrong.join(QStringLiteral(" · ")));
    LblSummary->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; }")
                                  .arg(good ? verdictColor(CheckVerdict::Ok).name() : verdictColor(CheckVerdict::Problem).name()));

    TreeCheck->clear();
    QTreeWidgetItem* section = nullptr;
    for (const TCheckItem& item : report.items) {
        // A header row starts whenever the section text differs from the previous item's, so items
        // must arrive grouped; for example, sections A, A, B, A give three headers, with A
        // appearing twice.
        if (!section || section->text(0) != item.section) {
            section = new QTreeWidgetItem(TreeCheck, {item.section});
            section->setFirstColumnSpanned(true);
            QFont bold = section->font(0);
            bold.setBold(true);
            section->setFont(0, bold);
            section->setBackground(0, TreeCheck->palette().alternateBase());
            // Section rows are only enabled, not selectable.
            section->setFlags(Qt::ItemIsEnabled);
        }
        QStringList lines{item.summary};
        lines += item.evidence;
        // A non-negative index adds that repair's description as the last line of the evidence
        // cell. The index is used unchecked, so it must lie within report.repairs.
        if (item.repair >= 0) {
            lines << QStringLiteral("수리: ") + report.repairs[item.repair].description;
        }
        auto* row = new QTreeWidgetItem(section, {item.title, VerdictText(item.verdict), lines.join(QLatin1Char('\n'))});
        // The item's key is stored as user data on column 0 and is not displayed.
        row->setData(0, Qt::UserRole, item.key);
        row->setForeground(1, verdictColor(item.verdict));
        QFont bold = row->font(1);
        bold.setBold(true);
        row->setFont(1, bold);
        row->setTextAlignment(1, Qt::AlignHCenter | Qt::AlignTop);
        row->setTextAlignment(0, Qt::AlignLeft | Qt::AlignTop);
    }
    TreeCheck->expandAll();
    // The first item that needs attention comes into sight.
    TreeCheck->clearSelection();
    QTreeWidgetItem* first = nullptr;
    // Walks the rows in display order, section headers included, and stops at the first row whose
    // verdict text is Problem or Unchecked. Headers have no column-1 text and never match, and
    // Note rows are not chosen.
    for (QTreeWidgetItemIterator it(TreeCheck); *it && !first; ++it) {
        const QString verdict = (*it)->text(1);
        if (verdict == VerdictText(CheckVerdict::Problem) || verdict == VerdictText(CheckVerdict::Unchecked)) {
            first = *it;
        }
    }
    if (first) {
        TreeCheck->setCurrentItem(first);
        TreeCheck->scrollToItem(first, QAbstractItemView::PositionAtTop);
    } else {
        TreeCheck->setCurrentItem(nullptr);
        TreeCheck->scrollToTop();
    }
    BtnRepair->setEnabled(!report.repairs.isEmpty());
}

void TfmInstallCheck::BtnRecheckClick()
{
    runCheck();
}

void TfmInstallCheck::BtnRepairClick()
{
    // Works on the last shown report, not on a fresh check, so the repairs listed are the ones the
    // tree currently shows.
    if (m_report.repairs.isEmpty()) {
        return;
    }
    QStringList planned;
    for (const TCheckRepair& r : m_report.repairs) {
        planned << QStringLiteral("- [%1] %2").arg(r.slot, r.description);
    }
    const QString question = QStringLiteral("로컬 데이터베이스와 레지스트리를 본사의 기록에 맞춥니다.\r"
                                            "본사와 ERP 데이터베이스는 바꾸지 않습니다.\r\r")
        + planned.join(QLatin1Char('\r')) + QStringLiteral("\r\r수리하시겠습니까?");
    if (message(question, 2) != TMessageBox::Ok) {
        return;
    }
    QStringList results;
    // Starts true and is ANDed with each log result, so any failed log write adds the log path
    // once at the end; the remaining repairs still run.
    bool logged = true;
    {
        TWaitIndicator wait(QStringLiteral("로컬 데이터베이스와 레지스트리를 수리하는 중입니다..."));
        for (const TCheckRepair& r : m_report.repairs) {
            // Repairs are applied and logged in report order. A failed repair does not stop later
            // ones; its result line reports the failure instead.
            const CheckRepair::TOutcome outcome = CheckRepair::Apply(r);
            logged &= CheckRepair::Log(m_logPath, outcome);
            results << QStringLiteral("%1 [%2] %3").arg(outcome.ok ? QStringLiteral("완료") : QStringLiteral("실패"),
                                                        outcome.slot, outcome.text);
        }
    }
    QString text = QStringLiteral("수리 결과:\r") + results.join(QLatin1Char('\r'));
    if (!logged) {
        text += QStringLiteral("\r\r수리 기록을 남기지 못했습니다: ") + m_logPath;
    }
    message(text);
    // Runs the check again after the result box closes, so the tree and the repair button reflect
    // the state after the repairs.
    runCheck();
}

void TfmInstallCheck::BtnSaveReportClick()
{
    // The suggested name joins the computer name with the run's start time in yyyyMMdd_HHmmss
    // format.
    const QString suggested = QStringLiteral("설치점검_%1_%2.txt")
                                  .arg(m_report.computerName, m_report.startedAt.toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const QString path = TReportFileDialog::run(this, suggested);
    // On an empty path nothing is written and no message is shown.
    if (path.isEmpty()) {
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open,
    // a short write or a failed commit therefore leaves any existing file as it was. The
    // conditions short-circuit, so errorString describes the first step that failed. Text mode
    // writes newlines in the platform's line-ending form.
    QSaveFile file(path);
    const QByteArray bytes = m_report.text().toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(bytes) != bytes.size() || !file.commit()) {
        message(QStringLiteral("보고서를 저장하지 못했습니다: ") + file.errorString());
        return;
    }
    message(QStringLiteral("보고서를 저장하였습니다.\r") + path);
}
