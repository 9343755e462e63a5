// guijiqi-bench-qt: the Qt yardstick of the window scenarios. Bare Qt doing
// what the program's windows show, with the same widget sets (.ui), style
// sheet, font and statements, and nothing of the program's own code but the
// statement texts:
//
//   search FOLDER FROM TO TITLE ABSTRACT
//       the count and the result statement, bound as the program binds them,
//       the result in a QSqlQueryModel with the grid's captions, shown by the
//       main window's QTableView (a QMainWindow with the program's widget set)
//       with the key column hidden; ms from the count to the first paint of
//       the grid's rows.
//   searchsized FOLDER FROM TO TITLE ABSTRACT
//       the same with Qt's own QTableView::resizeColumnsToContents before the
//       paint.
//   detail FOLDER KEY
//       over such a main window, a QDialog with the detail dialog's widget
//       set, its two statements, the
//       attachments in a QSqlQueryModel in its grid, sized to contents, shown
//       and painted; ms from construction to idle.
//   startup FOLDER
//       the store in FOLDER opened, a QMainWindow with the main window's
//       widget set, shown and painted; prints the stamp as the start-up runs do.

#include "idleprobe.h"

#include "documentstore.h"
#include "ui_mainwindow.h"
#include "ui_qshujumingxidlg.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

#include <cstdio>

namespace {

void applyLook(QApplication &app)
{
    QFile sheet(QStringLiteral(":/QSS/QSS/LanSe.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromLatin1(sheet.readAll()));
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 14));
}

QSqlDatabase openDatabase(const QString &folder)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("yardstick"));
    db.setDatabaseName(folder + QStringLiteral("/shuju.db3"));
    if (!db.open()) {
        std::fprintf(stderr, "cannot open the store\n");
        std::exit(2);
    }
    // The schema read untimed, as the program's store has read it when open.
    QSqlQuery(QStringLiteral("SELECT count(*) FROM sqlite_master"), db).next();
    return db;
}

// The grids' header captions, as the program's grids show them.
void setCaptions(QSqlQueryModel &model, const QStringList &captions)
{
    for (int i = 0; i < captions.size(); ++i)
        model.setHeaderData(i, Qt::Horizontal, captions.at(i));
}

void bind(QSqlQuery &query, const SearchConditions &conditions, const QDate &from, const QDate &to)
{
    query.bindValue(QStringLiteral(":SQLDt1"), from);
    query.bindValue(QStringLiteral(":SQLDt2"), to);
    for (int i = 0; i < conditions.patterns.size(); ++i)
        query.bindValue(QStringLiteral(":P%1").arg(i), conditions.patterns.at(i));
}

int runSearch(QApplication &app, const QStringList &args, bool sized)
{
    applyLook(app);
    QSqlDatabase db = openDatabase(args.value(0));
    const QDate from = QDate::fromString(args.value(1), Qt::ISODate);
    const QDate to = QDate::fromString(args.value(2), Qt::ISODate);
    const SearchConditions conditions = searchConditions(documentDateRangeSql(), args.value(3), args.value(4));

    PaintWatch watch;
    QMainWindow window;
    Ui::MainWindow windowUi;
    windowUi.setupUi(&window);
    QTableView *view = windowUi.tableView_ShuJu;
    window.show();
    if (!waitShownAndIdle(watch, &window))
        return 2;
    QSqlQueryModel model;

    const double start = monotonicMs();
    QSqlQuery count(db);
    count.prepare(QStringLiteral("SELECT COUNT(*) AS SL FROM T1 ") + conditions.sql);
    bind(count, conditions, from, to);
    count.exec();
    const int total = count.next() ? count.value(0).toInt() : -1;
    count.clear();
    QSqlQuery result(db);
    result.prepare(documentSelectSql() + conditions.sql + QStringLiteral(" ORDER BY [T1].[XINGCHENGSHIJIAN] DESC "));
    bind(result, conditions, from, to);
    result.exec();
    model.setQuery(result);
    setCaptions(model, {QStringLiteral("KB02"), QStringLiteral("导入时间"), QStringLiteral("形成日期"), QStringLiteral("标题"),
                        QStringLiteral("摘要")});
    PaintClock painted(view->viewport());
    view->setModel(&model);
    view->setColumnHidden(DocumentKeyColumn, true);
    if (sized)
        view->resizeColumnsToContents();
    if (!painted.wait())
        return 2;

    std::printf("BENCH ms=%.3f hwm_kb=%ld count=%d rows=%d title_width=%d abstract_width=%d\n", painted.paintedAt - start,
                peakRssKb(), total, model.rowCount(), view->columnWidth(TitleColumn), view->columnWidth(AbstractColumn));
    view->setModel(nullptr);
    return 0;
}

int runDetail(QApplication &app, const QStringList &args)
{
    applyLook(app);
    QSqlDatabase db = openDatabase(args.value(0));
    const int key = args.value(1).toInt();
    PaintWatch watch;
    QMainWindow window;
    Ui::MainWindow windowUi;
    windowUi.setupUi(&window);
    window.show();
    if (!waitShownAndIdle(watch, &window))
        return 2;

    const double start = monotonicMs();
    auto *dialog = new QDialog(&window);
    Ui::QShuJuMingXiDlg ui;
    ui.setupUi(dialog);
    QSqlQuery query(db);
    query.exec((documentSelectSql() + QStringLiteral("WHERE [T1].[KB02] = %1 ")).arg(key));
    if (query.next()) {
        ui.lineEdit_BiaoTi->setText(query.value(QStringLiteral("BIAOTI")).toString());
        ui.dateEdit_XingChengShiJian->setDate(query.value(QStringLiteral("XINGCHENGSHIJIAN")).toDate());
        ui.textEdit_ZhaiYao->setPlainText(query.value(QStringLiteral("ZHAIYAO")).toString());
    }
    query.clear();
    query.exec(attachmentSqlTemplate().arg(key));
    auto *model = new QSqlQueryModel(dialog);
    model->setQuery(query);
    query.clear();
    setCaptions(*model, {QStringLiteral("KB02"), QStringLiteral("大小(MB)"), QStringLiteral("文件名"),
                         QStringLiteral("SHUJULEIXING"), QStringLiteral("T2ROWID")});
    ui.tableView_MingXi->setModel(model);
    for (int column : {AttachmentKeyColumn, DataTypeColumn, RowIdColumn})
        ui.tableView_MingXi->setColumnHidden(column, true);
    ui.tableView_MingXi->resizeColumnsToContents();
    const double constructed = monotonicMs();
    dialog->show();
    const bool seen = waitShownAndIdle(watch, dialog);
    const double end = monotonicMs();
    if (!seen)
        return 2;
    std::printf("BENCH ms=%.3f construct_ms=%.3f hwm_kb=%ld rows=%d\n", end - start, constructed - start, peakRssKb(),
                model->rowCount());
    delete dialog;
    return 0;
}

int runStartup(QApplication &app, const QStringList &args)
{
    // The store opened and its schema read, as the program's start-up does.
    {
        QSqlDatabase db = openDatabase(args.value(0));
        QSqlQuery query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE upper(name) = 'AA10A1'"), db);
        std::printf("BENCH store_open=%d\n", query.next() ? 1 : 0);
    }
    applyLook(app);
    PaintWatch watch;
    QMainWindow window;
    Ui::MainWindow ui;
    ui.setupUi(&window);
    window.show();
    stampWhenIdle(watch, &window);
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    armWatchdog(120000);
    const QStringList args = app.arguments().mid(2);
    const QString scenario = app.arguments().value(1);
    int rc = 2;
    if (scenario == QLatin1String("search") || scenario == QLatin1String("searchsized"))
        rc = runSearch(app, args, scenario == QLatin1String("searchsized"));
    else if (scenario == QLatin1String("detail"))
        rc = runDetail(app, args);
    else if (scenario == QLatin1String("startup"))
        rc = runStartup(app, args);
    std::fflush(stdout);
    QSqlDatabase::removeDatabase(QStringLiteral("yardstick"));
    return rc;
}
