// The parts of the update notice, laid out as its two pages.
#include "update/U_Upgrade.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>

namespace {

// The fixed size in pixels of both pages. Every geometry below is derived from it, so changing it
// moves and stretches all the parts together.
constexpr int PageWidth = 460;
constexpr int PageHeight = 300;
// The height of the top panel that holds the picture and the message.
constexpr int TopHeight = 64;

// Builds a read-only text box with the given object name. The caller sets its geometry.
QPlainTextEdit* memo(QWidget* parent, const char* name)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setReadOnly(true);
    return m;
}

// Builds a 0 to 100 bar that shows its value as a percentage. It spans the page less 10 px on each
// side (460 - 20 = 440 px wide), is 20 px high, and sits at height y.
QProgressBar* gauge(QWidget* parent, const char* name, int y)
{
    auto* g = new QProgressBar(parent);
    g->setObjectName(QLatin1String(name));
    g->setRange(0, 100);
    g->setValue(0);
    g->setTextVisible(true);
    g->setFormat(QStringLiteral("%p%"));
    g->setGeometry(10, y, PageWidth - 20, 20);
    return g;
}

// A caption and its right-aligned value label.
QLabel* valueRow(QWidget* parent, const QString& caption, const char* name, int x, int y, int valueWidth)
{
    // The caption is 58 px wide and the value starts 60 px to the right of it, which leaves a 2 px
    // gap. The value shows "0" until it is updated.
    auto* c = new QLabel(caption, parent);
    c->setGeometry(x, y, 58, 20);
    auto* v = new QLabel(QStringLiteral("0"), parent);
    v->setObjectName(QLatin1String(name));
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->setFrameShape(QFrame::StyledPanel);
    v->setGeometry(x + 60, y, valueWidth, 20);
    return v;
}

// The 48 x 48 picture at the top left: a download arrow on a round badge.
QPixmap notePicture()
{
    QPixmap picture(48, 48);
    // A transparent fill lets only the badge show on the panel, without a square background.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2d, 0x5b, 0x8c));
    // A 44 px circle with a 2 px margin, centred in the 48 px picture.
    p.drawEllipse(2, 2, 44, 44);
    p.setBrush(Qt::white);
    // The shaft is 8 px wide (x 20 to 28) and runs from y 11 to 24. The head spans x 13 to 35 and
    // ends in its tip at (24, 36).
    const QPolygon arrow({{20, 11}, {28, 11}, {28, 24}, {35, 24}, {24, 36}, {13, 24}, {20, 24}});
    p.drawPolygon(arrow);
    // A bar under the arrow's tip, 2 px below it.
    p.drawRect(13, 38, 22, 3);
    return picture;
}

} // namespace

// Builds three parts. The top panel holds the picture and the message. The first page holds two
// tabs and the start button. The second page holds the file box, two bars, three value rows and a
// Close button, and starts hidden.
void TfmUpgrade::buildParts()
{
    TopPanel = new QFrame(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setGeometry(0, 0, PageWidth, TopHeight);
    static_cast<QFrame*>(TopPanel)->setFrameShape(QFrame::StyledPanel);
    Image1 = new QLabel(TopPanel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 48, 48);
    Image1->setPixmap(notePicture());
    // The picture's events go to the form's own eventFilter before the label handles them.
    Image1->installEventFilter(this);
    MsgLabel = new QLabel(TopPanel);
    MsgLabel->setObjectName(QStringLiteral("MsgLabel"));
    MsgLabel->setAlignment(Qt::AlignCenter);
    MsgLabel->setGeometry(64, 8, PageWidth - 72, 48);
    MsgLabel->setWordWrap(true); // a stop's message may take two lines
    QFont big = MsgLabel->font();
    // The message is 3 points larger than the default font, and bold.
    big.setPointSize(big.pointSize() + 3);
    big.setBold(true);
    MsgLabel->setFont(big);

    ShowPage = new QWidget(this);
    ShowPage->setObjectName(QStringLiteral("ShowPage"));
    ShowPage->resize(PageWidth, PageHeight);
    ShowPageBox = new QTabWidget(ShowPage);
    ShowPageBox->setObjectName(QStringLiteral("ShowPageBox"));
    // The tabs leave 60 px at the bottom of the page for the start button (300 - 60 = 240 px
    // high).
    ShowPageBox->setGeometry(8, 8, PageWidth - 16, PageHeight - 60);
    // The tab sheets are created without a parent. addTab then gives them to the tab widget, which
    // owns and deletes them.
    bsSkinTabSheet1 = new QWidget;
    bsSkinTabSheet1->setObjectName(QStringLiteral("bsSkinTabSheet1"));
    MemoInfo = memo(bsSkinTabSheet1, "MemoInfo");
    // The box is 430 x 202 px, which fits inside a tab sheet of the 444 x 240 tab widget.
    MemoInfo->setGeometry(4, 4, PageWidth - 30, PageHeight - 98);
    bsSkinTabSheet2 = new QWidget;
    bsSkinTabSheet2->setObjectName(QStringLiteral("bsSkinTabSheet2"));
    MemoFileList = memo(bsSkinTabSheet2, "MemoFileList");
    MemoFileList->setGeometry(4, 4, PageWidth - 30, PageHeight - 98);
    ShowPageBox->addTab(bsSkinTabSheet1, QStringLiteral("업데이트 내용"));
    ShowPageBox->addTab(bsSkinTabSheet2, QStringLiteral("업데이트 파일"));
    ShowPageBox->setCurrentWidget(bsSkinTabSheet1);
    bsSkinButton1 = new QPushButton(QStringLiteral("업데이트 시작"), ShowPage);
    bsSkinButton1->setObjectName(QStringLiteral("bsSkinButton1"));
    // Centred on the page: x = 230 - 70 = 160, width 140, y = 300 - 44 = 256.
    bsSkinButton1->setGeometry(PageWidth / 2 - 70, PageHeight - 44, 140, 34);
    bsSkinButton1->setDefault(true);
    // An exception must not leave a slot and pass into Qt's event loop, which does not support it,
    // so every exception is caught here.
    connect(bsSkinButton1, &QPushButton::clicked, this, [this] {
        try {
            bsSkinButton1Click();
        } catch (...) {
            // The notice stays as it is; the transfer reports its own failures.
        }
    });

    PrograssPage = new QWidget(this);
    PrograssPage->setObjectName(QStringLiteral("PrograssPage"));
    PrograssPage->resize(PageWidth, PageHeight);
    MemoFile = memo(PrograssPage, "MemoFile");
    MemoFile->setGeometry(10, 8, PageWidth - 20, 144);
    Gauge = gauge(PrograssPage, "Gauge", 160);
    // The two bars sit 28 px apart (y 160 and 188), each 20 px high.
    TotalGauge = gauge(PrograssPage, "TotalGauge", 188);
    ElapsedLabel = valueRow(PrograssPage, QStringLiteral("경과시간"), "ElapsedLabel", 10, 220, 70);
    EstimatedLabel = valueRow(PrograssPage, QStringLiteral("남은시간"), "EstimatedLabel", 150, 220, 70);
    // The value width is 460 - 290 - 60 - 10 = 100 px, so the value ends at x 450, 10 px from the
    // right edge.
    TransferRateLabel = valueRow(PrograssPage, QStringLiteral("전  송  률"), "TransferRateLabel", 290, 220, PageWidth - 290 - 60 - 10);
    CloseButton = new QPushButton(QStringLiteral("닫기"), PrograssPage);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    // The Close button takes the same place as the start button on the other page. It stays hidden
    // until it is shown elsewhere.
    CloseButton->setGeometry(PageWidth / 2 - 70, PageHeight - 44, 140, 34);
    CloseButton->hide();
    connect(CloseButton, &QPushButton::clicked, this, [this] { close(); });
    PrograssPage->hide();
}
