// The open-file dialog of the local database environment and where the database
// dialog opens: no server and no alias file needed.
#include "localdb/LocalPaths.h"
#include "localdb/OpenFileDialog.h"
#include "support/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

class TestOpenDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Console has a Data subfolder, Bare has none, and Other Pos has a blank in its name. No
        // file is created here.
        QVERIFY(m_dir.isValid());
        QDir root(m_dir.path());
        QVERIFY(root.mkpath(QStringLiteral("Console/Data")));
        QVERIFY(root.mkpath(QStringLiteral("Bare")));
        QVERIFY(root.mkpath(QStringLiteral("Other Pos")));
    }

    void databaseDialogFolder_data()
    {
        QTest::addColumn<QString>("current"); // relative to the temporary folder; "" for none
        QTest::addColumn<QString>("console");
        QTest::addColumn<QString>("opens");
        // The rule the rows set: use the folder of the path in force if that folder exists, even
        // when the file does not. Otherwise use the console's Data folder, and without that, the
        // console folder itself.
        QTest::newRow("folder of the path in force") << "Other Pos/Retail.fdb" << "Console" << "Other Pos";
        QTest::newRow("path in force, file gone") << "Other Pos/gone.fdb" << "Console" << "Other Pos";
        QTest::newRow("its folder gone") << "No Such/TYRA_SVR.FDB" << "Console" << "Console/Data";
        QTest::newRow("no path yet") << "" << "Console" << "Console/Data";
        QTest::newRow("no database folder") << "" << "Bare" << "Bare";
    }

    void databaseDialogFolder()
    {
        QFETCH(QString, current);
        QFETCH(QString, console);
        QFETCH(QString, opens);
        // A row with no current path stays empty rather than becoming the temporary folder.
        const QString currentPath = current.isEmpty() ? QString() : QDir::toNativeSeparators(m_dir.filePath(current));
        QCOMPARE(LocalPaths::databaseDialogDir(currentPath, m_dir.filePath(console)),
                 QDir::toNativeSeparators(m_dir.filePath(opens)));
    }

    // The dialog as the installer sees it: Korean, the Firebird filter first,
    // all files second, in the folder asked for and wide enough for its columns.
    void dialogSpeaksKoreanAndFiltersDatabases()
    {
        QVERIFY2(installQtTranslations(*QCoreApplication::instance()),
                 "Qt's Korean translations are missing (qt6-translations-l10n)");
        // An empty file, so the view has one row to check.
        QFile file(m_dir.filePath(QStringLiteral("Console/Data/TYRA_SVR.FDB")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QFileDialog dialog;
        // Qt's own widget dialog rather than the system one, so its child widgets can be
        // inspected.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        TOpenFileDialog::configure(dialog, m_dir.filePath(QStringLiteral("Console/Data")),
                                   {LocalPaths::databaseNameFilter()});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QCOMPARE(dialog.windowTitle(), QStringLiteral("파일 열기"));
        QCOMPARE(dialog.nameFilters(), (QStringList{QStringLiteral("Firebird 데이터베이스 (*.fdb *.FDB)"),
                                                    QStringLiteral("모든 파일 (*)")}));
        QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("Firebird 데이터베이스 (*.fdb *.FDB)"));
        QCOMPARE(QDir(dialog.directory()).absolutePath(), QDir(m_dir.filePath(QStringLiteral("Console/Data"))).absolutePath());
        QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
        QVERIFY(dialog.width() >= 800);

        // Qt's own labels and buttons, translated.
        QStringList texts;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            texts << label->text();
        }
        for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
            texts << button->text();
        }
        const QString all = texts.join(QLatin1Char('|'));
        // None of Qt's English labels may remain once the translations are installed.
        for (const char* english : {"Look in", "File name", "Files of type", "Open", "Cancel"}) {
            QVERIFY2(!all.contains(QLatin1String(english)), qPrintable(all));
        }
        QVERIFY2(all.contains(QStringLiteral("열기")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("취소")), qPrintable(all));

        // Size, kind and date are shown whole, inside the view.
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view);
        // QTRY because the file system model fills the view asynchronously.
        QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) > 0);
        QCOMPARE(view->header()->count(), 4);
        for (int column = 1; column < 4; ++column) {
            QVERIFY(!view->isColumnHidden(column));
            // Each of the size, kind and date columns must be at least as wide as its content.
            QTRY_VERIFY2(view->header()->sectionSize(column) >= static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column), qPrintable(QString::number(column)));
        }
        // The last column must end inside the viewport, so no horizontal scrolling is needed.
        QVERIFY(view->header()->sectionViewportPosition(3) + view->header()->sectionSize(3) <= view->viewport()->width());
        QVERIFY(view->header()->sectionSize(0) >= 300);

        // The columns' titles and the file's size, kind and date are Korean
        // (the kind names the file's own extension).
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        const QAbstractItemModel* model = view->model();
        QStringList cells;
        for (int column = 0; column < 4; ++column) {
            cells << model->headerData(column, Qt::Horizontal).toString();
        }
        QModelIndex row;
        QTRY_VERIFY((row = model->index(0, 0, view->rootIndex())).isValid()
                    && !model->index(0, 3, view->rootIndex()).data().toString().isEmpty());
        for (int column = 1; column < 4; ++column) {
            // "FDB" is removed because the kind column names the file's own extension, which is
            // Latin.
            cells << model->index(0, column, view->rootIndex()).data().toString().remove(QStringLiteral("FDB"));
        }
        for (const QString& cell : cells) {
            QVERIFY2(!cell.isEmpty() && !cell.contains(latin), qPrintable(cells.join(QLatin1Char('|'))));
        }
        // Saves a picture of the dialog only when the screenshot folder variable is set.
        if (!qEnvironmentVariableIsEmpty("TALLYRA_SCREENSHOT_DIR")) {
            dialog.grab().save(QDir(qEnvironmentVariable("TALLYRA_SCREENSHOT_DIR")).filePath(QStringLiteral("filedialog.png")));
        }
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestOpenDialog)
#include "tst_opendialog.moc"
