#pragma once

#include "modaldriver.h"
#include "testfolder.h"

#include <QSqlQuery>
#include <QTableView>
#include <QUrl>
#include <QVariant>
#include <memory>

class MainWindow;

// Stands in for the desktop's default application while it lives: records
// the files the program asks it to open instead of opening them.
class OpenedFiles : public QObject
{
    Q_OBJECT
public:
    OpenedFiles();
    ~OpenedFiles() override;
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

class QShuJuMingXiDlg;

// The set-up of every window test: a program folder whose store is made from
// the schema, a second, independent connection to it for checking what was
// stored, the program's own connection, and the main window or a detail
// dialog; the files the program opens are recorded, not opened. Torn down
// in one order: the windows (their queries first), a
// transaction left open on the second connection, the program's connection,
// the second connection, the folder.
class MainWindowFixture
{
public:
    MainWindowFixture();
    ~MainWindowFixture();
    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;

    // Opens the store through the program's store module (once).
    bool openStore();
    // Opens the store if need be and makes the main window, not yet shown.
    bool makeWindow();
    // The same, then shows it and waits until it is exposed.
    bool showWindow();
    // Starts on the store in programDir as the program does (its own open of
    // the folder's store, whatever that holds) and shows the main window:
    // for tests that break a folder first. folder and db stay unused.
    void startProgramIn(const QString &programDir);
    // Opens the detail dialog of key, shown and active (the window's own
    // double click is not needed for it).
    QShuJuMingXiDlg *openDetail(qint64 key);
    // Closes the program's windows and its connection, as at the end of a
    // test, leaving the folder and the second connection.
    void closeProgram();

    // Writes one document or attachment through the second connection, with
    // one prepared statement each; abstract, formed, bytes or size may be a
    // null variant (SQL NULL). False, with lastError(), on failure.
    bool addDocument(const QVariant &key, const QVariant &title, const QVariant &abstract,
                     const QVariant &formed, const QVariant &imported = QStringLiteral("2024-01-02 03:04:05"));
    bool addAttachment(const QVariant &key, const QVariant &name, const QVariant &bytes, const QVariant &size,
                       const QVariant &type = QVariant());
    QString lastError() const { return error; }

    // The files the program asked the desktop to open, in order.
    QList<QUrl> openedFiles() const { return opened.urls; }

    // The named child of the detail dialog opened here, else of the main
    // window; a missing one ends the test program with its name.
    template<typename T = QWidget>
    T *widget(const char *name) const
    {
        return requireChild<T>(root(), name);
    }
    QTableView *grid() const { return widget<QTableView>("tableView_ShuJu"); }

    // Clicks the named button of the detail dialog or the main window and
    // answers the modal windows it opens, in turn; what they were, once
    // every answer was used (or the timeout passed). Check it with
    // VERIFY_MODALS.
    ModalRun click(const char *button, const QList<ModalDriver::Answer> &answers, int timeoutMs = 10000) const;

    // Clicks the search button, with the title and abstract fragments typed
    // first when given, and waits (at most 10 s) for the count, which the
    // window shows after the rows.
    void search() const;
    void search(const QString &title, const QString &abstract) const;
    // The grid row that lists key, or -1.
    int rowOf(qint64 key) const;
    // Selects the row of key; false when it is not listed or not current.
    bool selectRow(qint64 key) const;
    // The keys the grid lists, in its order.
    QList<qint64> listedKeys() const;
    // The key of the one selected row, or -1.
    qint64 selectedKey() const;

    TestFolder folder;
    SecondConnection db{folder.dbPath()};
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QShuJuMingXiDlg> detail;

private:
    QObject *root() const;
    bool insert(QSqlQuery &query, const QVariantList &values);

    OpenedFiles opened;
    bool storeOpen = false;
    QSqlQuery documentInsert;
    QSqlQuery attachmentInsert;
    QString error;
};
