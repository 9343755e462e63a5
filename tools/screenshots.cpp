// Renders the program's windows offscreen to PNG pictures for the
// documentation, with the program's own style sheet and font.
//
//   screenshots <output folder>
//
// With QT_QPA_PLATFORM set (windows, xcb) it shows them on that platform's
// screen instead, at the screen's scale factor.
//
// Each picture is one function below; add a window by adding a function and
// a row to pictures().

#include "documentstore.h"
#include "filedocument.h"
#include "mainwindow.h"
#include "qshujumingxidlg.h"
#include "startup.h"
#include "storefile.h"
#include "tgloinputdlg.h"
#include "tinicfgdatamodule.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <QCheckBox>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <functional>

namespace {

// Shows the window, lets it lay itself out and paint, and grabs it.
QPixmap grabShown(QWidget &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 5000))
        return QPixmap();
    QApplication::processEvents();
    return window.grab();
}

QPixmap mainWindowTab(int index)
{
    MainWindow window;   // in the size it opens in
    window.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(index);
    return grabShown(window);
}

// With the search in the contents on, and the label that counts what waits
// for its text, as the extraction sets it.
QPixmap mainWindowSearch()
{
    MainWindow window;
    window.findChild<QCheckBox *>(QStringLiteral("checkBox_FuJianNeiRong"))->setChecked(true);
    window.findChild<QLabel *>(QStringLiteral("label_FuJianDaiTiQu"))
        ->setText(MainWindow::tr("%1个附件的内容尚待提取").arg(12));
    return grabShown(window);
}
QPixmap mainWindowImport() { return mainWindowTab(1); }
QPixmap mainWindowInstructions() { return mainWindowTab(2); }

// A dialog as the user sees it: active, so that selections have their
// active colours.
QPixmap grabActive(QWidget &dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    if (!QTest::qWaitForWindowActive(&dialog, 5000))
        return QPixmap();
    QApplication::processEvents();
    return dialog.grab();
}

NewAttachment attachment(const QString &fileName, qint64 size)
{
    // Bytes of the stated size, so that the store holds what the grid says.
    return NewAttachment{fileName, QByteArray(int(size), '\0'), size};
}

// One document with four attachments, filed into a temporary store.
QPixmap detailDialog()
{
    QTextStream err(stderr);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("shuju.db3"));
    QString error;
    if (!folder.isValid() || !createStoreFile(path, &error) || !storeModule()->openDatabase(path)) {
        err << "detail dialog: no store: " << error << '\n';
        return QPixmap();
    }

    NewDocument document;
    document.title = QStringLiteral("2023年度工作总结");
    document.abstract = QStringLiteral("年度工作总结+部门考核+述职报告\n"
                                       "技术部全年项目进展、人员考核结果与2024年工作计划，附汇报幻灯片和考核汇总表。");
    document.formationDate = QDate(2023, 12, 28);
    document.attachments << attachment(QStringLiteral("2023年度工作总结（定稿）.docx"), 1572864)
                         << attachment(QStringLiteral("部门考核汇总表.xlsx"), 235520)
                         << attachment(QStringLiteral("年终总结汇报.pptx"), 12582912)
                         << attachment(QStringLiteral("述职报告签字页扫描件.pdf"), 3460300);

    QPixmap pixmap;
    const qint64 key = storeModule()->nextDocumentKey();
    if (key < 0 || !fileDocument(key, document, &error)) {
        err << "detail dialog: not filed: " << error << '\n';
    } else {
        QShuJuMingXiDlg dialog(key, nullptr);
        // As after a click on the first attachment.
        auto *grid = dialog.findChild<QTableView *>(QStringLiteral("tableView_MingXi"));
        grid->selectRow(0);
        grid->setFocus();
        pixmap = grabActive(dialog);
    }
    deleteStoreModule();
    return pixmap;
}

// The question the formation-date button asks.
QPixmap dateDialog()
{
    QVariant value;
    TGloInputDlg dialog(1, QVariant(QDate(2023, 12, 28)),
                        QStringLiteral("输入 2023年度工作总结 修改后的形成日期"), &value, nullptr);
    return grabActive(dialog);
}

struct Picture
{
    const char *fileName;
    std::function<QPixmap()> render;
};

QList<Picture> pictures()
{
    return {
        {"mainwindow-search.png", mainWindowSearch},
        {"mainwindow-import.png", mainWindowImport},
        {"mainwindow-instructions.png", mainWindowInstructions},
        {"detail-dialog.png", detailDialog},
        {"date-dialog.png", dateDialog},
    };
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    enableHighDpiScaling();   // as the program: pictures at the screen's scale
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: screenshots <output folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        err << "cannot create " << out.path() << '\n';
        return 1;
    }

    applyStyleSheet(app);
    applyApplicationFont();
    installQtTranslation(app);

    int failures = 0;
    for (const Picture &picture : pictures()) {
        const QString path = out.filePath(QString::fromLatin1(picture.fileName));
        const QPixmap pixmap = picture.render();
        if (pixmap.isNull() || !pixmap.save(path, "PNG")) {
            err << "failed: " << path << '\n';
            ++failures;
        } else {
            err << path << ' ' << pixmap.width() << 'x' << pixmap.height() << '\n';
        }
    }
    return failures ? 1 : 0;
}
