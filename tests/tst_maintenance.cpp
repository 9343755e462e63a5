// Changing and deleting a document from the search tab: the real window, the
// real dialogs, and the store file checked through a second connection.

#include "testmain.h"
#include "documentstore.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "sqlverify.h"

#include <QDateEdit>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>
#include <QtTest>

// Drives the change and delete buttons of the search tab against documents put in the store
// beforehand, and compares what was written with what the windows said. A test builds its own
// Screen, adds documents and, save where the lack of a chosen row is the point, searches and
// selects one. Answers to the dialogs are queued before the button is clicked, because the click
// returns only once the modal windows are closed. Then come the checks of the boxes seen, the rows
// in T1 and T2, and the grid. The data tables name buttons by object name, and the helpers choose
// the matching answer from that name.
Q_DECLARE_METATYPE(QDateTimeEdit::Section)

namespace {

// The main window with the documents these tests change and delete.
class Screen : public MainWindowFixture
{
public:
    // A failed check in here would leave only the constructor and not the test, so the result is
    // kept in opened, and each test checks it before going on.
    Screen() { opened = showWindow(); }

    // Attachments "f0.txt", "f1.txt", ... of three bytes each.
    void addDocument(int key, const QString &title, const QString &abstract, const QString &date,
                     int attachments = 0)
    {
        // The base class has to be named: a plain addDocument with four arguments would find this
        // class's own function, whose attachment count defaults to 0, and call itself without end.
        VERIFY_SQL(*this, MainWindowFixture::addDocument(key, title, abstract, date));
        for (int i = 0; i < attachments; ++i)
            VERIFY_SQL(*this, addAttachment(key, QStringLiteral("f%1.txt").arg(i), QByteArray("abc"), 3));
    }

    // The three documents most tests act on, listed newest first: 1, 2, 3.
    void addThree()
    {
        // The keys rise as the dates fall, so a newest-first listing is also in key order, and
        // document 3 is the last row. Tests rely on this and on the attachment counts 1, 2 and 2;
        // a change here has to be carried over to their expected rows and counts.
        addDocument(1, QStringLiteral("年度报告"), QStringLiteral("财务 预算"), QStringLiteral("2021-03-04"), 1);
        addDocument(2, QStringLiteral("会议纪要"), QStringLiteral("会议"), QStringLiteral("2020-06-01"), 2);
        addDocument(3, QStringLiteral("合同"), QStringLiteral("合同 条款"), QStringLiteral("2019-01-15"), 2);
    }

    using MainWindowFixture::click;
    // The using declaration above keeps the base's click with its list of answers visible beside
    // this one, which would otherwise hide it. This form queues no answers itself: a caller that
    // expects a dialog sets up its own ModalDriver first.
    void click(const char *button) const { widget<QPushButton>(button)->click(); }

    // The order title, abstract, date gives the indexes 0, 1 and 2 used by the tests. A missing
    // document gives an empty list, on which value(i) still yields a null value, while operator[]
    // needs the size checked first.
    QVariantList storedRow(int key) const
    {
        const auto rows = db.rows(QStringLiteral("SELECT BIAOTI, ZHAIYAO, XINGCHENGSHIJIAN FROM T1 WHERE KB02 = ?"), {key});
        return rows.isEmpty() ? QVariantList() : rows.first();
    }
    // Counts by the document's key alone, without a join to T1, so attachments left behind by a
    // deleted document would still show.
    int attachmentCount(int key) const
    {
        return db.scalar(QStringLiteral("SELECT count(*) FROM T2 WHERE KB02 = ?"), {key}).toInt();
    }

    bool opened = false;
};

// Sets the date of the date/time input dialog and confirms it.
ModalDriver::Answer enterDate(const QDate &date)
{
    // The date is captured by value because the answer runs later, when the dialog is already open
    // and enterDate has long returned.
    return [date](QWidget *w) {
        auto dialog = qobject_cast<QDialog *>(w);
        auto edit = w->findChild<QDateEdit *>(QStringLiteral("dateEdit_RiQi"));
        if (!dialog)
            return;
        // className() returns a plain char pointer; the QByteArray makes this a comparison of the
        // text and not of two addresses. A dialog of another kind is rejected, so that the click
        // can return and the test go on to its checks.
        if (!edit || w->metaObject()->className() != QByteArray("TGloInputDlg")) {
            dialog->reject();
            return;
        }
        // accept() ends the dialog without its own button. dateChangeStaysWithinTheSearchableRange
        // goes the longer way, through the keys and pushButton_QueDing.
        edit->setDate(date);
        dialog->accept();
    };
}

// What an input dialog shows: its prompt and its preset, as text.
struct InputSeen
{
    // The fields stay empty if no window was inspected, so a comparison with an expected class
    // name fails then. A date preset is kept as ISO text, which lets one string column of the test
    // data serve every kind of dialog.
    QString className;
    QString prompt;
    QString preset;
};

// The dialog is read before the answer is given, since the answer overwrites the preset and closes
// the dialog. The seen pointer is used while the click runs, so the InputSeen has to outlive it;
// the callers keep it as a local of the test.
ModalDriver::Answer recordInput(InputSeen *seen, ModalDriver::Answer answer)
{
    return ModalDriver::inspect([seen](QWidget *w) {
        seen->className = QString::fromLatin1(w->metaObject()->className());
        // QInputDialog offers its prompt and text directly; the date dialog is read through its
        // child widgets, by object name. For the delete question, cancelKeepsTheDocument takes the
        // text from the driver instead of from here.
        if (auto input = qobject_cast<QInputDialog *>(w)) {
            seen->prompt = input->labelText();
            seen->preset = input->textValue();
        } else if (auto label = w->findChild<QLabel *>(QStringLiteral("label"))) {
            seen->prompt = label->text();
            if (auto edit = w->findChild<QDateEdit *>(QStringLiteral("dateEdit_RiQi")))
                seen->preset = edit->date().toString(Qt::ISODate);
        }
    }, answer);
}

// This one button opens TGloInputDlg, while the title and abstract buttons open a QInputDialog.
// Both the answer to give and the class name to expect depend on it.
bool isDateButton(const QString &button)
{
    return button == QLatin1String("pushButton_XiuGaiFaWenRiQi");
}

// For the date button the value has to be an ISO date: "2022-02-02" becomes QDate(2022, 2, 2), and
// other text would become an invalid date. For the other buttons the value is typed as it stands,
// blanks included.
ModalDriver::Answer answerInput(const QString &button, const QString &value)
{
    return isDateButton(button) ? enterDate(QDate::fromString(value, Qt::ISODate))
                                : ModalDriver::enterText(value);
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each row
// made there. There is no init or cleanup: the Screen is a local of each test, so no documents or
// selections carry over from one row to the next.
class MaintenanceTest : public QObject
{
    Q_OBJECT
private slots:
    void buttonsWithoutCurrentRowDoNothing_data();
    void buttonsWithoutCurrentRowDoNothing();
    void changeIsStoredAndReselected_data();
    void changeIsStoredAndReselected();
    void dateOutsideTheRangeDropsTheRow();
    void blankTitleIsRefused();
    void cancelKeepsTheDocument_data();
    void cancelKeepsTheDocument();
    void deleteRemovesDocumentAndAttachments_data();
    void deleteRemovesDocumentAndAttachments();
    void failureIsReportedNotClaimedAsSuccess_data();
    void failureIsReportedNotClaimedAsSuccess();
    void dateChangeStaysWithinTheSearchableRange_data();
    void dateChangeStaysWithinTheSearchableRange();
    void onlyAChosenRowIsActedOn_data();
    void onlyAChosenRowIsActedOn();
    void abstractPromptIsWorkedByKeyboard();
};

void MaintenanceTest::buttonsWithoutCurrentRowDoNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("emptySearch");
    // Four buttons in two states make eight rows. The state matters because a grid that was not
    // yet filled and one filled with nothing are different ways of having no current row.
    for (const char *button : {"pushButton_XiuGaiFaWenRiQi", "pushButton_XiuGaiBiaoTi",
                               "pushButton_XiuGaiZhaiYao", "pushButton_ShanChu"}) {
        QTest::addRow("%s before any search", button) << QString::fromLatin1(button) << false;
        QTest::addRow("%s on an empty result", button) << QString::fromLatin1(button) << true;
    }
}

void MaintenanceTest::buttonsWithoutCurrentRowDoNothing()
{
    QFETCH(QString, button);
    QFETCH(bool, emptySearch);
    Screen screen;
    QVERIFY(screen.opened);
    screen.addThree();
    if (emptySearch) {
        // Both ends of the range are set to 1 January 1990, while the three documents are dated
        // 2019 to 2021, so the search has to come back empty.
        screen.widget<QDateEdit>("dateEdit_Dt1")->setDate(QDate(1990, 1, 1));
        screen.widget<QDateEdit>("dateEdit_Dt2")->setDate(QDate(1990, 1, 1));
        screen.search();
        QCOMPARE(screen.listedKeys(), QList<qint64>());
    }
    const QVariantList before = screen.storedRow(3);

    const ModalRun driver = screen.click(qPrintable(button), {});   // no answers: any window that opens is a fault
    VERIFY_MODALS(driver);
    QVERIFY(driver.seen.isEmpty());
    QCOMPARE(screen.storedRow(3), before);
    QCOMPARE(screen.attachmentCount(3), 2);
}

void MaintenanceTest::changeIsStoredAndReselected_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("answer");
    // Counts in storedRow's order, not the grid's. rowAfter is 2 where the document keeps its
    // place as the oldest, and 0 where its new date makes it the newest.
    QTest::addColumn<int>("column");        // in storedRow: title, abstract, date
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<int>("rowAfter");

    const QString title = QStringLiteral("pushButton_XiuGaiBiaoTi");
    const QString abstract = QStringLiteral("pushButton_XiuGaiZhaiYao");
    const QString titlePrompt = QStringLiteral("输入 合同 修改后的新标题");
    const QString abstractPrompt = QStringLiteral("输入 合同 修改后的新摘要");
    QTest::newRow("title") << title << QStringLiteral("新合同") << 0 << QStringLiteral("新合同")
                           << titlePrompt << QStringLiteral("合同") << 2;
    QTest::newRow("title trimmed, ideographic space too")
        << title << QStringLiteral(" \t新合同　") << 0 << QStringLiteral("新合同") << titlePrompt
        << QStringLiteral("合同") << 2;
    QTest::newRow("abstract") << abstract << QStringLiteral("付款 条款") << 1 << QStringLiteral("付款 条款")
                              << abstractPrompt << QStringLiteral("合同 条款") << 2;
    QTest::newRow("abstract trimmed") << abstract << QStringLiteral("  付款 条款　") << 1
                                      << QStringLiteral("付款 条款") << abstractPrompt
                                      << QStringLiteral("合同 条款") << 2;
    QTest::newRow("abstract of blanks stored empty") << abstract << QStringLiteral(" 　 ") << 1 << QString()
                                                     << abstractPrompt << QStringLiteral("合同 条款") << 2;
    // The newest date moves the document to the top of the grid.
    QTest::newRow("formation date") << QStringLiteral("pushButton_XiuGaiFaWenRiQi") << QStringLiteral("2022-02-02")
                                    << 2 << QStringLiteral("2022-02-02")
                                    << QStringLiteral("输入 合同 修改后的形成日期") << QStringLiteral("2019-01-15") << 0;
}

void MaintenanceTest::changeIsStoredAndReselected()
{
    QFETCH(QString, button);
    QFETCH(QString, answer);
    QFETCH(int, column);
    QFETCH(QString, stored);
    QFETCH(QString, prompt);
    QFETCH(QString, preset);
    QFETCH(int, rowAfter);

    Screen screen;
    QVERIFY(screen.opened);
    screen.addThree();
    screen.search();
    QCOMPARE(screen.listedKeys(), (QList<qint64>{1, 2, 3}));
    QVERIFY(screen.selectRow(3));
    // The focus is put outside the grid on purpose. Otherwise the check at the end, that the grid
    // has the focus, could pass without the change having moved it there.
    screen.widget<QLineEdit>("lineEdit_BiaoTi")->setFocus();
    QCOMPARE(screen.window->focusWidget(), screen.widget<QWidget>("lineEdit_BiaoTi"));
    const QVariantList before = screen.storedRow(3);

    InputSeen input;
    const ModalRun driver = screen.click(qPrintable(button), {
        recordInput(&input, answerInput(button, answer)),
        ModalDriver::press(QMessageBox::Ok)
    });
    VERIFY_MODALS(driver);

    QCOMPARE(input.className, isDateButton(button) ? QStringLiteral("TGloInputDlg") : QStringLiteral("QInputDialog"));
    QCOMPARE(input.prompt, prompt);
    QCOMPARE(input.preset, preset);
    // Two windows opened, but messageBoxes lists the message box alone, as title, bar and text. An
    // extra or a different box would make the lists unequal.
    QCOMPARE(driver.messageBoxes(), QStringList{QStringLiteral("提示|修改成功!")});

    // The expected row is the old one with a single field replaced, so the comparison also proves
    // the other two fields untouched. For column 2 it is 合同, 合同 条款 and 2022-02-02.
    QVariantList expected = before;
    expected[column] = stored;
    const QVariantList after = screen.storedRow(3);
    QCOMPARE(after.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(after[i].toString(), expected[i].toString());
    // NULL and empty text both read as an empty string above. This check tells them apart: an
    // abstract of blanks has to be stored as empty text, not as NULL.
    QVERIFY(!after[column].isNull());

    // The grid was searched again: it shows the new value, with the document selected.
    QCOMPARE(screen.rowOf(3), rowAfter);
    // Selected and current are separate states in a Qt view, and a row can have one without the
    // other, so both are checked.
    QCOMPARE(screen.selectedKey(), qint64(3));
    QCOMPARE(screen.grid()->currentIndex().row(), rowAfter);
    const int modelColumn = QList<int>{3, 4, 2}.at(column);   // grid: KB02, import, date, title, abstract
    QCOMPARE(screen.grid()->model()->index(rowAfter, modelColumn).data().toString(), stored);
    // The offscreen platform leaves the window inactive once the boxes close,
    // so ask the window which of its widgets has the focus.
    QCOMPARE(screen.window->focusWidget(), screen.grid());
}

void MaintenanceTest::dateOutsideTheRangeDropsTheRow()
{
    Screen screen;
    QVERIFY(screen.opened);
    screen.addThree();
    // This limit still takes in all three documents, the newest being of 2021-03-04. The new date
    // 2025-01-01 lies beyond it, so the change has to succeed in the store while the repeated
    // search no longer lists document 3 and selects no other row in its place.
    screen.widget<QDateEdit>("dateEdit_Dt2")->setDate(QDate(2021, 12, 31));
    screen.search();
    QVERIFY(screen.selectRow(3));

    const ModalRun driver = screen.click("pushButton_XiuGaiFaWenRiQi", {
        enterDate(QDate(2025, 1, 1)),
        ModalDriver::press(QMessageBox::Ok)
    });
    VERIFY_MODALS(driver);

    QCOMPARE(driver.messageBoxes(), QStringList{QStringLiteral("提示|修改成功!")});
    QCOMPARE(screen.storedRow(3).value(2).toString(), QStringLiteral("2025-01-01"));
    QCOMPARE(screen.listedKeys(), (QList<qint64>{1, 2}));
    QCOMPARE(screen.grid()->selectionModel()->selectedRows().size(), 0);
}

// The input holds spaces, an ideographic space and a tab, which trimming reduces to nothing. An
// abstract may become empty this way, a title may not. The one expected box is the refusal, so a
// success message after it would fail the comparison.
void MaintenanceTest::blankTitleIsRefused()
{
    Screen screen;
    QVERIFY(screen.opened);
    screen.addThree();
    screen.search();
    QVERIFY(screen.selectRow(2));

    const ModalRun driver = screen.click("pushButton_XiuGaiBiaoTi", {
        ModalDriver::enterText(QStringLiteral(" 　\t ")),
        ModalDriver::press(QMessageBox::Ok)
    });
    VERIFY_MODALS(driver);

    QCOMPARE(driver.messageBoxes(), QStringList{QStringLiteral("错误|修改后的标题不能为空，必须录入!")});
    QCOMPARE(screen.storedRow(2).value(0).toString(), QStringLiteral("会议纪要"));
}

// A title holding "%1" and "%2" shows as typed; a cancelled question writes nothing.
void MaintenanceTest::cancelKeepsTheDocument_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // If a prompt were built with chained arg() calls, a later call would replace the %1 or %2
    // brought in by the title. The expected texts therefore carry the placeholders unchanged.
    const QString placeholders = QStringLiteral("报告%1与%2");
    // A label with automatic text format would show the first part in bold and take the second for
    // an image, so the tags would vanish from what the user reads.
    const QString markup = QStringLiteral("<b>重要</b><img src=\"x.png\">");
    QTest::newRow("formation date") << QStringLiteral("pushButton_XiuGaiFaWenRiQi") << QStringLiteral("TGloInputDlg")
                                    << placeholders << QStringLiteral("输入 报告%1与%2 修改后的形成日期");
    QTest::newRow("title") << QStringLiteral("pushButton_XiuGaiBiaoTi") << QStringLiteral("QInputDialog")
                           << placeholders << QStringLiteral("输入 报告%1与%2 修改后的新标题");
    QTest::newRow("abstract") << QStringLiteral("pushButton_XiuGaiZhaiYao") << QStringLiteral("QInputDialog")
                              << placeholders << QStringLiteral("输入 报告%1与%2 修改后的新摘要");
    QTest::newRow("delete") << QStringLiteral("pushButton_ShanChu") << QStringLiteral("QMessageBox") << placeholders
                            << QStringLiteral("确认删除吗?\n形成日期:2020-06-01\n标题:报告%1与%2");
    // A title that looks like markup is shown as typed, not rendered.
    QTest::newRow("markup, date") << QStringLiteral("pushButton_XiuGaiFaWenRiQi") << QStringLiteral("TGloInputDlg")
                                  << markup << QStringLiteral("输入 ") + markup + QStringLiteral(" 修改后的形成日期");
    QTest::newRow("markup, title") << QStringLiteral("pushButton_XiuGaiBiaoTi") << QStringLiteral("QInputDialog")
                                   << markup << QStringLiteral("输入 ") + markup + QStringLiteral(" 修改后的新标题");
    QTest::newRow("markup, delete") << QStringLiteral("pushButton_ShanChu") << QStringLiteral("QMessageBox") << markup
                                    << QStringLiteral("确认删除吗?\n形成日期:2020-06-01\n标题:") + markup;
}

// What a label shows of its text: rich text as its plain text.
static QString shownText(const QString &text)
{
    // QLabel's automatic format makes the same decision, looking for a tag ahead of the first line
    // break. Escaped text such as "&lt;b&gt;" comes back as the typed "<b>", while unescaped tags
    // are lost in the conversion and the comparison fails.
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

void MaintenanceTest::cancelKeepsTheDocument()
{
    QFETCH(QString, button);
    QFETCH(QString, className);
    QFETCH(QString, title);
    QFETCH(QString, text);

    Screen screen;
    QVERIFY(screen.opened);
    screen.addDocument(7, title, QStringLiteral("摘要"), QStringLiteral("2020-06-01"), 1);
    screen.search();
    QVERIFY(screen.selectRow(7));
    const QVariantList before = screen.storedRow(7);

    InputSeen input;
    // Each kind of window is declined in its own way: the delete question with No, an input dialog
    // by rejecting it. No second answer is queued, because cancelling must not lead to another
    // box.
    const ModalRun driver = screen.click(qPrintable(button), {
        recordInput(&input, className == QLatin1String("QMessageBox") ? ModalDriver::press(QMessageBox::No)
                                                                     : ModalDriver::rejectDialog())
    });
    VERIFY_MODALS(driver);

    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen.first().className, className);
    // The prompt recorded by recordInput covers the input dialogs; a message box's text comes from
    // the driver.
    QCOMPARE(shownText(className == QLatin1String("QMessageBox") ? driver.seen.first().text : input.prompt), text);
    QCOMPARE(screen.storedRow(7), before);
    QCOMPARE(screen.attachmentCount(7), 1);
}

void MaintenanceTest::deleteRemovesDocumentAndAttachments_data()
{
    QTest::addColumn<QString>("storedDate");
    QTest::addColumn<QString>("question");
    QTest::newRow("date and title") << QStringLiteral("2020-06-01")
                                    << QStringLiteral("确认删除吗?\n形成日期:2020-06-01\n标题:会议纪要");
    // Within the search range as text, but no date.
    QTest::newRow("no valid date") << QStringLiteral("2020-13-45")
                                   << QStringLiteral("确认删除吗?\n形成日期:\n标题:会议纪要");
}

void MaintenanceTest::deleteRemovesDocumentAndAttachments()
{
    QFETCH(QString, storedDate);
    QFETCH(QString, question);

    Screen screen;
    QVERIFY(screen.opened);
    screen.addThree();
    // Written straight into the table, since the program's date dialog could not produce
    // 2020-13-45. As text it sorts after 2019-01-15 and before 2021-03-04, so document 2 is still
    // found and listed between the others. In the first data row the date stays as it was.
    VERIFY_SQL(screen.db, exec(QStringLiteral("UPDATE T1 SET XINGCHENGSHIJIAN = ? WHERE KB02 = 2"), {storedDate}));
    screen.search();
    QVERIFY(screen.selectRow(2));

    const ModalRun driver = screen.click("pushButton_ShanChu", {
        ModalDriver::press(QMessageBox::Yes),
        ModalDriver::press(QMessageBox::Ok)
    });
    VERIFY_MODALS(driver);

    QCOMPARE(driver.messageBoxes(), (QStringList{QStringLiteral("确认|") + question, QStringLiteral("提示|删除成功!")}));
    QCOMPARE(screen.db.scalar(QStringLiteral("SELECT count(*) FROM T1 WHERE KB02 = 2")).toInt(), 0);
    QCOMPARE(screen.attachmentCount(2), 0);
    // The other documents' counts show that the delete was limited to the chosen key.
    QCOMPARE(screen.attachmentCount(1), 1);
    QCOMPARE(screen.attachmentCount(3), 2);
    QCOMPARE(screen.listedKeys(), (QList<qint64>{1, 3}));
    // The comparison is repeated while events are served, so the label may be updated a little
    // after the grid.
    QTRY_COMPARE(screen.widget<QLabel>("label_ChaXunJieGuo")->text(), QStringLiteral("查询结果共2条 (双击看明细)"));
}

void MaintenanceTest::failureIsReportedNotClaimedAsSuccess_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("fault");     // statement run on the second connection
    QTest::addColumn<QString>("reason");    // part of the database's reason
    QTest::addColumn<QString>("message");   // start of the error box

    const QString notSaved = QStringLiteral("修改未能保存，数据库报告:\n");
    const QString notDeleted = QStringLiteral("删除未能完成，数据库报告:\n");
    // The second connection holds this lock until the test rolls it back, so the program's write
    // waits out its busy timeout and then fails with SQLite's "locked" message.
    const QString lock = QStringLiteral("BEGIN EXCLUSIVE");
    // A trigger belongs to the store file and so acts on the program's connection too.
    // RAISE(ABORT) undoes the statement and hands over its text as the database's reason, which
    // the error box has to repeat.
    const QString refuseUpdate = QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON T1 BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    // Fails the second delete only: the document row must come back.
    const QString refuseAttachments = QStringLiteral(
        "CREATE TRIGGER refuse BEFORE DELETE ON T2 BEGIN SELECT RAISE(ABORT, 'refused by test'); END");

    QTest::newRow("title, file locked") << QStringLiteral("pushButton_XiuGaiBiaoTi") << QStringLiteral("新合同")
                                        << lock << QStringLiteral("locked") << notSaved;
    QTest::newRow("title, update refused") << QStringLiteral("pushButton_XiuGaiBiaoTi") << QStringLiteral("新合同")
                                           << refuseUpdate << QStringLiteral("refused by test") << notSaved;
    QTest::newRow("abstract, update refused") << QStringLiteral("pushButton_XiuGaiZhaiYao") << QStringLiteral("新摘要")
                                              << refuseUpdate << QStringLiteral("refused by test") << notSaved;
    QTest::newRow("date, update refused") << QStringLiteral("pushButton_XiuGaiFaWenRiQi") << QStringLiteral("2020-02-02")
                                          << refuseUpdate << QStringLiteral("refused by test") << notSaved;
    QTest::newRow("delete, file locked") << QStringLiteral("pushButton_ShanChu") << QString() << lock
                                         << QStringLiteral("locked") << notDeleted;
    QTest::newRow("delete, attachment delete refused") << QStringLiteral("pushButton_ShanChu") << QString()
                                                       << refuseAttachments << QStringLiteral("refused by test")
                                                       << notDeleted;
    // The reason looked for is just the table's name, which SQLite's message for a missing table
    // contains. The document's row in T1 has to survive here as well.
    QTest::newRow("delete, attachment table missing") << QStringLiteral("pushButton_ShanChu") << QString()
                                                      << QStringLiteral("DROP TABLE T2") << QStringLiteral("T2")
                                                      << notDeleted;
}

void MaintenanceTest::failureIsReportedNotClaimedAsSuccess()
{
    QFETCH(QString, button);
    QFETCH(QString, answer);
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QFETCH(QString, message);

    Screen screen;
    QVERIFY(screen.opened);
    screen.addThree();
    screen.search();
    QVERIFY(screen.selectRow(3));
    const QVariantList before = screen.storedRow(3);
    // The fault comes last, after the search, the selection and the reading of the old row, so
    // that only the change or delete itself meets it.
    VERIFY_SQL(screen.db, exec(fault));

    ModalDriver driver(20000);   // a locked file holds the statement for the busy timeout
    // A delete first asks for confirmation, a change first asks for the new value; after either,
    // the one box left to close is the error.
    if (button == QLatin1String("pushButton_ShanChu"))
        driver.then(ModalDriver::press(QMessageBox::Yes));
    else
        driver.then(answerInput(button, answer));
    driver.then(ModalDriver::press(QMessageBox::Ok));
    screen.widget<QPushButton>(qPrintable(button))->click();
    VERIFY_MODALS(driver);
    // Run for the lock alone: in the other cases no transaction is open, and SQLite reports a
    // ROLLBACK without one as an error.
    if (fault == QLatin1String("BEGIN EXCLUSIVE"))
        VERIFY_SQL(screen.db, exec(QStringLiteral("ROLLBACK")));

    const QStringList boxes = driver.messageBoxes();
    // Guards the call of last() below, which must not be made on an empty list.
    QVERIFY2(boxes.size() >= 1, qPrintable(driver.report()));
    const QString error = boxes.last();
    QVERIFY2(error.startsWith(QStringLiteral("错误|") + message), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // Looks through all boxes, not just the last, so a success message shown ahead of the error is
    // caught too.
    QVERIFY2(!boxes.join(QLatin1Char('\n')).contains(QStringLiteral("成功")), qPrintable(driver.report()));

    QCOMPARE(screen.storedRow(3), before);
    // With T2 dropped there is nothing left to count.
    if (fault != QLatin1String("DROP TABLE T2"))
        QCOMPARE(screen.attachmentCount(3), 2);
    QVERIFY(screen.listedKeys().contains(3));
}

void MaintenanceTest::dateChangeStaysWithinTheSearchableRange_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDateTimeEdit::Section>("section");
    QTest::addColumn<QString>("keys");   // '^' up, 'v' down, else digits
    QTest::addColumn<QString>("expected");
    const auto year = QDateTimeEdit::YearSection;
    const auto day = QDateTimeEdit::DaySection;
    // Five presses are more than the range allows: the 3rd is two days from the limit of 1 October
    // 1949, and 29 December 2100 is two days from the 31st. The remaining presses must leave the
    // date at the limit.
    QTest::newRow("stepped below the earliest") << "1949-10-03" << day << "vvvvv" << "1949-10-01";
    QTest::newRow("stepped above the latest") << "2100-12-29" << day << "^^^^^" << "2100-12-31";
    // A digit that would leave the range is refused; the date stays.
    QTest::newRow("year typed before the earliest") << "1949-10-03" << year << "1948" << "1949-10-03";
    QTest::newRow("year typed after the latest") << "2100-12-29" << year << "2101" << "2100-12-29";
    // The digits run on through the sections: 2001 fills the year, 05 the month and 06 the day,
    // with no key pressed in between to move on.
    QTest::newRow("typed in range") << "1949-10-03" << year << "20010506" << "2001-05-06";
}

// The date dialog of the change offers the search edits' range only, so a
// changed document can always be found again.
void MaintenanceTest::dateChangeStaysWithinTheSearchableRange()
{
    QFETCH(QString, stored);
    QFETCH(QDateTimeEdit::Section, section);
    QFETCH(QString, keys);
    QFETCH(QString, expected);

    Screen screen;
    QVERIFY(screen.opened);
    screen.addDocument(3, QStringLiteral("合同"), QStringLiteral("条款"), stored);
    auto from = screen.widget<QDateEdit>("dateEdit_Dt1");
    auto to = screen.widget<QDateEdit>("dateEdit_Dt2");
    // The search is opened to its full width, so that documents dated within days of either limit
    // are listed and can be selected, before the change and after it.
    from->setDate(from->minimumDate());
    to->setDate(to->maximumDate());
    screen.search();
    QVERIFY(screen.selectRow(3));

    // Filled in while the dialog is open, as its date edit cannot be asked once the dialog is
    // gone.
    QDate earliest, latest;
    ModalDriver driver;
    driver.then([&](QWidget *w) {
        auto edit = w->findChild<QDateEdit *>(QStringLiteral("dateEdit_RiQi"));
        if (!edit) {
            static_cast<QDialog *>(w)->reject();
            return;
        }
        earliest = edit->minimumDate();
        latest = edit->maximumDate();
        edit->setFocus(Qt::TabFocusReason);
        // Comes after setFocus, because a date edit that gets the focus by Tab selects a section
        // of its own choice.
        edit->setSelectedSection(section);
        // A digit's character code is also its Qt key code, '1' being 0x31 and Qt::Key_1, so the
        // cast is enough for everything but the two arrows.
        for (const QChar c : keys)
            QTest::keyClick(edit, c == '^' ? Qt::Key_Up : c == 'v' ? Qt::Key_Down : Qt::Key(c.toLatin1()));
        // Confirms with the dialog's own button, so the typed date goes the way a user's would.
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("pushButton_QueDing")), Qt::LeftButton);
    }).then(ModalDriver::press(QMessageBox::Ok));
    screen.click("pushButton_XiuGaiFaWenRiQi");
    VERIFY_MODALS(driver);

    QCOMPARE(earliest, from->minimumDate());
    QCOMPARE(latest, from->maximumDate());
    QCOMPARE(driver.messageBoxes(), QStringList{QStringLiteral("提示|修改成功!")});
    QCOMPARE(screen.storedRow(3).value(2).toString(), expected);
    // Found by the search again, and chosen.
    screen.search();
    QCOMPARE(screen.listedKeys(), QList<qint64>{3});
}

void MaintenanceTest::onlyAChosenRowIsActedOn_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("changed out of the result") << "date change";
    QTest::newRow("deleted") << "delete";
    QTest::newRow("deselected by Ctrl+click") << "deselect";
}

// After a change drops the document from the grid, or a delete, nothing is
// current; a row that is current without being selected is not acted on.
void MaintenanceTest::onlyAChosenRowIsActedOn()
{
    QFETCH(QString, how);
    Screen screen;
    QVERIFY(screen.opened);
    screen.addThree();
    screen.widget<QDateEdit>("dateEdit_Dt2")->setDate(QDate(2021, 12, 31));
    screen.search();
    QVERIFY(screen.selectRow(1));

    QTableView *grid = screen.grid();
    if (how == QLatin1String("deselect")) {
        // Ctrl+click on a cell of the selected first row takes the selection away but leaves the
        // row current. The check of currentIndex below makes sure that this state was really
        // reached.
        const QPoint at = grid->visualRect(grid->model()->index(0, TitleColumn)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        QCOMPARE(grid->currentIndex().row(), 0);
    } else {
        ModalDriver driver;
        if (how == QLatin1String("delete"))
            driver.then(ModalDriver::press(QMessageBox::Yes));
        else
            driver.then(enterDate(QDate(2025, 1, 1)));
        driver.then(ModalDriver::press(QMessageBox::Ok));
        screen.click(how == QLatin1String("delete") ? "pushButton_ShanChu" : "pushButton_XiuGaiFaWenRiQi");
        VERIFY_MODALS(driver);
        QCOMPARE(screen.listedKeys(), (QList<qint64>{2, 3}));
        QVERIFY(!grid->currentIndex().isValid());
        // Coming back to the grid by keyboard makes no row current either
        // (the view makes its first row current when it gets the focus).
        screen.window->activateWindow();
        // A widget has the keyboard focus only in an active window, so hasFocus() below depends on
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(screen.window.get()));
        // The focus has to leave the grid first; setting it on a widget that already has it would
        // cause no focus event, and the test would prove nothing.
        screen.widget<QWidget>("lineEdit_BiaoTi")->setFocus(Qt::TabFocusReason);
        grid->setFocus(Qt::TabFocusReason);
        QVERIFY(grid->hasFocus());
        QVERIFY(!grid->currentIndex().isValid());
    }
    QCOMPARE(grid->selectionModel()->selectedRows().size(), 0);

    // Once document 1 has left the grid, document 2 is in the first row, and would be the one hit
    // if a button fell back on that row.
    const QVariantList second = screen.storedRow(2);
    for (const char *button : {"pushButton_XiuGaiFaWenRiQi", "pushButton_XiuGaiBiaoTi", "pushButton_XiuGaiZhaiYao",
                               "pushButton_ShanChu"}) {
        const ModalRun driver = screen.click(button, {}, 2000);   // no answers: any window that opens is a fault
        VERIFY_MODALS(driver);
        QVERIFY2(driver.seen.isEmpty(), button);
    }
    QCOMPARE(screen.storedRow(2), second);
    QCOMPARE(screen.attachmentCount(2), 2);
}

// In the abstract's editor Tab goes on to the buttons and Ctrl+Tab types a tab,
// so the whole change is done from the keyboard.
void MaintenanceTest::abstractPromptIsWorkedByKeyboard()
{
    Screen screen;
    QVERIFY(screen.opened);
    screen.addThree();
    screen.search();
    QVERIFY(screen.selectRow(2));

    QString focusAfterTab;
    ModalDriver driver;
    // Everything is captured by reference, which is sound because the answer runs inside the click
    // below, while the locals still exist.
    driver.then([&](QWidget *w) {
        auto editor = w->findChild<QPlainTextEdit *>();
        if (!editor) {
            static_cast<QDialog *>(w)->reject();
            return;
        }
        editor->setFocus(Qt::TabFocusReason);
        // The preset 会议 is selected so that the first key typed replaces it; the stored text is
        // later compared as a whole.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("one"));
        QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("two"));
        // In this editor Return has to begin a new line and not confirm the dialog; the expected
        // text has the line break between two and three.
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("three"));
        QTest::keyClick(editor, Qt::Key_Tab);
        // Null if Tab stayed in the editor or went to something other than a button. The dialog is
        // then rejected and focusAfterTab stays empty.
        auto button = qobject_cast<QPushButton *>(QApplication::focusWidget());
        if (!button) {
            static_cast<QDialog *>(w)->reject();
            return;
        }
        focusAfterTab = button->text();
        QTest::keyClick(button, Qt::Key_Space);   // presses the button that has the focus
    }).then(ModalDriver::press(QMessageBox::Ok));
    screen.click("pushButton_XiuGaiZhaiYao");
    VERIFY_MODALS(driver);

    QVERIFY2(!focusAfterTab.isEmpty(), "Tab did not leave the editor for a button");
    QCOMPARE(driver.messageBoxes(), QStringList{QStringLiteral("提示|修改成功!")});
    // Both the tab typed with Ctrl+Tab and the line break have to reach the store, so neither the
    // editor nor the trimming may drop white space inside the text.
    QCOMPARE(screen.storedRow(2).value(1).toString(), QStringLiteral("one\ttwo\nthree"));
}

GUIJIQI_TEST_MAIN(MaintenanceTest)
#include "tst_maintenance.moc"
