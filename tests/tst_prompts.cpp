// The prompts: message boxes, the date/time dialog and value input, with
// their texts, presets, parents and answers.

#include "testmain.h"
#include "messageprompts.h"
#include "modaldriver.h"
#include "tgloinputdlg.h"
#include "valueinput.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QtTest>
#include <algorithm>

namespace {

// Both enums travel through the test tables as int columns and are cast back or switched on in the
// test, which spares registering them as metatypes.
enum Prompt { Confirm, Info, Error };
enum Reply { Accept, Cancel, EscapeKey, CloseWindow, ChooseLastItem };

// Answers by keyboard or window button, the ways a user closes a box.
ModalDriver::Answer pressKey(Qt::Key key)
{
    // The key goes to the dialog itself, not to the child that has the focus.
    return [key](QWidget *w) { QTest::keyClick(w, key); };
}

// QWidget::close sends the dialog a close event, the same path the window's close button takes, so
// the dialog's own handling of it is exercised.
ModalDriver::Answer closeWindow()
{
    return [](QWidget *w) { w->close(); };
}

// Gives null when the dialog has no button box or the box lacks that button. Callers test for null
// before clicking.
QAbstractButton *inputDialogButton(QWidget *w, QDialogButtonBox::StandardButton which)
{
    auto box = w->findChild<QDialogButtonBox *>();
    return box ? box->button(which) : nullptr;
}

// Confirms or cancels either kind of input dialog through its own buttons.
ModalDriver::Answer clickInputButton(bool confirm)
{
    // The choice between the two dialog kinds is made when the dialog is open, so one answer
    // serves both. TGloInputDlg is searched by the object names of its buttons, other dialogs by
    // the standard button. Nothing is clicked when no button is found.
    return [confirm](QWidget *w) {
        QAbstractButton *button = nullptr;
        if (qobject_cast<TGloInputDlg *>(w))
            button = w->findChild<QPushButton *>(confirm ? QStringLiteral("pushButton_QueDing")
                                                         : QStringLiteral("pushButton_QuXiao"));
        else
            button = inputDialogButton(w, confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        if (button)
            button->click();
    };
}

// Turns a table entry into an action for the driver. Nothing happens to a dialog here: the
// returned function runs later, with the open dialog as its argument.
ModalDriver::Answer reply(Reply r)
{
    switch (r) {
    case Accept: return clickInputButton(true);
    case Cancel: return clickInputButton(false);
    case EscapeKey: return pressKey(Qt::Key_Escape);
    case CloseWindow: return closeWindow();
    case ChooseLastItem:
        // Selects the last entry of the list, if there is one, and then confirms through the same
        // path as Accept. With the items a, b, b this selects index 2.
        return [](QWidget *w) {
            if (auto combo = w->findChild<QComboBox *>())
                combo->setCurrentIndex(combo->count() - 1);
            clickInputButton(true)(w);
        };
    }
    // Reached only by a number outside the enum, which the cast from an int column would let
    // through.
    return ModalDriver::rejectDialog();
}

// The editors of the date/time dialog's current page, left to right.
QString shownEditors(QWidget *dialog)
{
    auto stack = dialog->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    if (!stack || !stack->currentWidget())
        return QStringLiteral("<no page>");
    // QDateEdit and QTimeEdit both derive from QDateTimeEdit, so one search finds the two kinds.
    // It stays on the direct children of the current page, which leaves out the editors of the
    // hidden pages.
    auto editors = stack->currentWidget()->findChildren<QDateTimeEdit *>(QString(), Qt::FindDirectChildrenOnly);
    // findChildren follows the order of the child list, not the layout. Sorting by x, comparable
    // because the editors share a parent, puts the date before the time, as in "2021-03-04 13:45".
    std::sort(editors.begin(), editors.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
    QStringList texts;
    for (QDateTimeEdit *e : editors)
        texts << e->text();
    return texts.join(QLatin1Char(' '));
}

// What a dialog of inputValue shows when it opens.
QString shownValue(QWidget *w)
{
    if (qobject_cast<TGloInputDlg *>(w))
        return shownEditors(w);
    auto input = qobject_cast<QInputDialog *>(w);
    if (!input)
        return QStringLiteral("<not an input dialog>");
    // Spin boxes are read by their displayed text and not by their value, so rounding and
    // formatting show up: 1.23456 reads as "1.235".
    switch (input->inputMode()) {
    case QInputDialog::IntInput:
        return input->findChild<QSpinBox *>()->text();
    case QInputDialog::DoubleInput:
        return input->findChild<QDoubleSpinBox *>()->text();
    case QInputDialog::TextInput:
        // A QInputDialog with a list of items also reports TextInput, so a visible combo box tells
        // the two apart. The index stands before the text because equal entries differ only there:
        // "1:b" is the first b in a, b, b.
        if (auto combo = input->findChild<QComboBox *>(); combo && combo->isVisible())
            return QStringLiteral("%1:%2").arg(combo->currentIndex()).arg(combo->currentText());
        return input->textValue();
    }
    return QString();
}

// A QInputDialog gives its label text directly; in other dialogs the prompt is the QLabel named
// "label". Without such a label the result is empty, which fails a comparison with a real prompt.
QString promptOf(QWidget *w)
{
    if (auto input = qobject_cast<QInputDialog *>(w))
        return input->labelText();
    auto label = w->findChild<QLabel *>(QStringLiteral("label"));
    return label ? label->text() : QString();
}

// allWidgets also lists hidden widgets and those without a parent, so a dialog that was closed but
// not yet destroyed still counts.
int dateDialogsAlive()
{
    const QWidgetList all = QApplication::allWidgets();
    return int(std::count_if(all.begin(), all.end(), [](QWidget *w) { return qobject_cast<TGloInputDlg *>(w); }));
}

// A shown window that the application reports as active.
struct ActiveWindow
{
    QWidget window;
    // Returns true only if the window became active and QApplication names it as the active one.
    // The second condition matters because the parent tests compare a prompt's parent with exactly
    // that window.
    bool show()
    {
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window) && QApplication::activeWindow() == &window;
    }
};

} // namespace

// The modal calls block until they are answered, so each test queues its answers on a ModalDriver
// first, opens the dialog and checks the driver afterwards. What a lambda reads from the open
// dialog goes into locals, since the dialog may be gone when the call returns. A slot ending in
// _data fills the table for the slot of the same name, which Qt Test runs once per row.
class PromptsTest : public QObject
{
    Q_OBJECT
private slots:
    void messageBoxes_data();
    void messageBoxes();
    void confirmAnswer_data();
    void confirmAnswer();
    void lineBreakStartsNewLine();
    void promptParent();

    void dialogWidgetSet();
    void dialogPreset_data();
    void dialogPreset();
    void dateTimeRecombinedAsLocalTime();
    void dialogRejected_data();
    void dialogRejected();

    void inputValueKinds_data();
    void inputValueKinds();
    void numberBounds_data();
    void numberBounds();
    void inputValueParent_data();
    void inputValueParent();
    void noDateDialogLeftBehind();
};

// The buttons column is the complete set the box may offer, and press is the one the driver
// clicks. An extra button on the box therefore fails the row.
void PromptsTest::messageBoxes_data()
{
    QTest::addColumn<int>("prompt");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("press");

    QTest::newRow("confirm") << int(Confirm) << QStringLiteral("确认") << int(QMessageBox::Question)
                             << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::Yes);
    QTest::newRow("info") << int(Info) << QStringLiteral("提示") << int(QMessageBox::Information)
                          << int(QMessageBox::Ok) << int(QMessageBox::Ok);
    QTest::newRow("error") << int(Error) << QStringLiteral("错误") << int(QMessageBox::Critical)
                           << int(QMessageBox::Ok) << int(QMessageBox::Ok);
}

void PromptsTest::messageBoxes()
{
    QFETCH(int, prompt);
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, press);

    const QString text = QStringLiteral("确定要导入吗？");
    // These starting values match no expected row, so the comparisons at the end fail if the
    // lambda never met a QMessageBox.
    int shownIcon = -1, shownButtons = -1;
    QString extraText = QStringLiteral("<not seen>");
    ModalDriver driver;
    driver.then(ModalDriver::inspect(
        [&](QWidget *w) {
            if (auto box = qobject_cast<QMessageBox *>(w)) {
                shownIcon = box->icon();
                shownButtons = int(box->standardButtons());
                // The two further text areas are joined, so one comparison with the empty string
                // shows that the box carries nothing beyond its main text.
                extraText = box->informativeText() + box->detailedText();
            }
        },
        ModalDriver::press(QMessageBox::StandardButton(press))));

    switch (prompt) {
    // Confirm is the one prompt here with an answer to check; its row presses Yes, so the call has
    // to return true.
    case Confirm: QVERIFY(confirmPrompt(text, nullptr)); break;
    case Info: infoPrompt(text, nullptr); break;
    case Error: errorPrompt(text, nullptr); break;
    }
    VERIFY_MODALS(driver);
    // The size is checked before the entries are read: QCOMPARE leaves the test on a mismatch, so
    // seen[0] is not touched on an empty list.
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen[0].className, QStringLiteral("QMessageBox"));
    QCOMPARE(driver.seen[0].title, title);
    QCOMPARE(driver.seen[0].text, text);
    QCOMPARE(shownIcon, icon);
    QCOMPARE(shownButtons, buttons);
    QCOMPARE(extraText, QString());
}

// One int holds three kinds of answer by its sign: a positive number is a standard button, a
// negative one is a key with its sign turned, and 0 closes the window. Escape is stored as
// -Key_Escape and turned back with -how.
void PromptsTest::confirmAnswer_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("expected");

    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
    QTest::newRow("escape") << -int(Qt::Key_Escape) << false;
    QTest::newRow("window closed") << 0 << false;
}

void PromptsTest::confirmAnswer()
{
    QFETCH(int, how);
    QFETCH(bool, expected);

    ModalDriver driver;
    if (how > 0)
        driver.then(ModalDriver::press(QMessageBox::StandardButton(how)));
    else if (how < 0)
        driver.then(pressKey(Qt::Key(-how)));
    else
        driver.then(closeWindow());
    // Yes is the single row that expects true. No, Escape and closing the window must all count as
    // a refusal, so that a box left without a choice does not delete anything.
    QCOMPARE(confirmPrompt(QStringLiteral("删除这条记录？"), nullptr), expected);
    VERIFY_MODALS(driver);
}

void PromptsTest::lineBreakStartsNewLine()
{
    const QString text = QStringLiteral("文件太大\n不能导入");
    QString labelText;
    int labelHeight = 0, lineSpacing = 0;
    ModalDriver driver;
    driver.then(ModalDriver::inspect(
        [&](QWidget *w) {
            // qt_msgbox_label is the object name QMessageBox gives its main text label. If it is
            // not found, the text stays empty and the comparison below fails.
            if (auto label = w->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                labelText = label->text();
                labelHeight = label->sizeHint().height();
                lineSpacing = label->fontMetrics().lineSpacing();
            }
        },
        ModalDriver::press(QMessageBox::Ok)));
    errorPrompt(text, nullptr);
    VERIFY_MODALS(driver);
    QCOMPARE(labelText, text);
    // An unchanged text alone does not prove a visible line break. The height the label asks for
    // must also cover two lines, so with a spacing of 17 it has to be at least 34.
    QVERIFY2(labelHeight >= 2 * lineSpacing, qPrintable(QStringLiteral("label %1 high, line %2").arg(labelHeight).arg(lineSpacing)));
}

void PromptsTest::promptParent()
{
    // No window at all: the box still shows, without a parent.
    QVERIFY(!QApplication::activeWindow());
    bool visible = false;
    QWidget *parent = nullptr;   // read only once visible says the box was seen
    // The three blocks below share this lambda, and each prompt overwrites both variables. The
    // order of the blocks matters: the first needs an application without an active window, so the
    // window is shown after it.
    auto look = [&](QWidget *w) {
        visible = w->isVisible();
        parent = w->parentWidget();
    };
    {
        ModalDriver driver;
        driver.then(ModalDriver::inspect(look, ModalDriver::press(QMessageBox::Ok)));
        infoPrompt(QStringLiteral("导入完成"), nullptr);
        VERIFY_MODALS(driver);
        QVERIFY(visible);
        QCOMPARE(parent, nullptr);
    }

    // No parent given: the active window.
    ActiveWindow active;
    QVERIFY(active.show());
    {
        ModalDriver driver;
        driver.then(ModalDriver::inspect(look, ModalDriver::press(QMessageBox::Yes)));
        QVERIFY(confirmPrompt(QStringLiteral("确定？"), nullptr));
        VERIFY_MODALS(driver);
        // The pointer is compared with the address of the window member, since ActiveWindow itself
        // is no widget.
        QCOMPARE(parent, &active.window);
    }

    // A parent given wins over the active window.
    QWidget other;
    {
        ModalDriver driver;
        driver.then(ModalDriver::inspect(look, ModalDriver::press(QMessageBox::Ok)));
        // The other window is never shown and the active one stays in place, so the box can only
        // have this parent because it was passed in.
        errorPrompt(QStringLiteral("出错了"), &other);
        VERIFY_MODALS(driver);
        QCOMPARE(parent, &other);
    }
}

// Checks the dialog as constructed, without running it. Other tests and helpers find the widgets
// by these object names, so renaming one breaks them as well.
void PromptsTest::dialogWidgetSet()
{
    QVariant value;
    TGloInputDlg dialog(1, QVariant(), QStringLiteral("请输入形成日期"), &value, nullptr);
    QCOMPARE(dialog.objectName(), QStringLiteral("TGloInputDlg"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("数据输入"));
    QCOMPARE(dialog.size(), QSize(717, 228));

    auto label = dialog.findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("请输入形成日期"));
    QCOMPARE(label->alignment(), Qt::AlignCenter);

    auto ok = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_QueDing"));
    auto quit = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_QuXiao"));
    QVERIFY(ok && quit);
    QCOMPARE(ok->text(), QStringLiteral("确定"));
    QCOMPARE(quit->text(), QStringLiteral("退出"));
    QVERIFY(!ok->isDefault());
    QVERIFY(quit->autoDefault());

    auto stack = dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    QVERIFY(stack);
    QStringList pages;
    // The order of the pages is part of the check: it is the order of modes 1, 2 and 3 in
    // dialogPreset_data, for date, time and both.
    for (int i = 0; i < stack->count(); ++i)
        pages << stack->widget(i)->objectName();
    QCOMPARE(pages, (QStringList{"page_RiQi", "page_ShiJian", "page_RiQiShiJian"}));

    // One row per editor. The date editors open a calendar and the time editors do not.
    struct Editor { const char *name; const char *format; bool popup; };
    const Editor editors[] = {
        {"dateEdit_RiQi", "yyyy-MM-dd", true},
        {"timeEdit_ShiJian", "HH:mm", false},
        {"dateEdit_RiQiShiJian_RiQi", "yyyy-MM-dd", true},
        {"timeEdit_RiQiShiJian_ShiJian", "HH:mm", false},
    };
    for (const Editor &e : editors) {
        // The search uses the common base class, so one loop covers the date and the time editors.
        auto edit = dialog.findChild<QDateTimeEdit *>(QLatin1String(e.name));
        QVERIFY2(edit, e.name);
        QCOMPARE(edit->displayFormat(), QLatin1String(e.format));
        QCOMPARE(edit->calendarPopup(), e.popup);
    }

    // Tab order, as the focus chain runs from the confirm button.
    const QStringList order{"pushButton_QueDing", "pushButton_QuXiao", "dateEdit_RiQi",
                            "dateEdit_RiQiShiJian_RiQi", "timeEdit_RiQiShiJian_ShiJian", "timeEdit_ShiJian"};
    QStringList chain;
    QWidget *w = ok;
    // The focus chain is a ring, so the walk ends when it is back at the confirm button. It also
    // passes through other widgets, such as the inner parts of the editors; those are skipped
    // because their names are not in the list.
    do {
        if (order.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != ok);
    QCOMPARE(chain, order);
}

// The shown column is the editors' text on opening, and stored is what the caller's variant holds
// after confirming. A preset counts only if it is valid and its type fits the mode. Otherwise the
// editors keep their starting values and those are stored: the text "2021-03-04" in mode 1 gives
// 2000-01-01.
void PromptsTest::dialogPreset_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVariant>("preset");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QVariant>("stored");

    const QDate date(2021, 3, 4);
    const QTime time(13, 45);
    const QDate initialDate(2000, 1, 1);
    const QTime initialTime(0, 0);

    QTest::newRow("date") << 1 << QVariant(date) << "page_RiQi" << "2021-03-04" << QVariant(date);
    QTest::newRow("date as text") << 1 << QVariant(QStringLiteral("2021-03-04")) << "page_RiQi" << "2000-01-01"
                                  << QVariant(initialDate);
    QTest::newRow("invalid date") << 1 << QVariant(QDate()) << "page_RiQi" << "2000-01-01" << QVariant(initialDate);
    QTest::newRow("date-time in date mode") << 1 << QVariant(QDateTime(date, time)) << "page_RiQi" << "2000-01-01"
                                            << QVariant(initialDate);
    QTest::newRow("time") << 2 << QVariant(time) << "page_ShiJian" << "13:45" << QVariant(time);
    QTest::newRow("time as text") << 2 << QVariant(QStringLiteral("13:45")) << "page_ShiJian" << "00:00"
                                  << QVariant(initialTime);
    QTest::newRow("no preset, time") << 2 << QVariant() << "page_ShiJian" << "00:00" << QVariant(initialTime);
    QTest::newRow("date-time") << 3 << QVariant(QDateTime(date, time)) << "page_RiQiShiJian" << "2021-03-04 13:45"
                               << QVariant(QDateTime(date, time));
    // A plain date does not fill the date half in mode 3: both editors stay at their starting
    // values, 2000-01-01 and 00:00.
    QTest::newRow("date in date-time mode") << 3 << QVariant(date) << "page_RiQiShiJian" << "2000-01-01 00:00"
                                            << QVariant(QDateTime(initialDate, initialTime));
    QTest::newRow("invalid date-time") << 3 << QVariant(QDateTime()) << "page_RiQiShiJian" << "2000-01-01 00:00"
                                       << QVariant(QDateTime(initialDate, initialTime));
}

void PromptsTest::dialogPreset()
{
    QFETCH(int, mode);
    QFETCH(QVariant, preset);
    QFETCH(QString, page);
    QFETCH(QString, shown);
    QFETCH(QVariant, stored);

    QVariant value;
    QString shownPage, shownText;
    ModalDriver driver;
    // Page and text are read before the reply confirms the dialog, so they show the preset as the
    // user first sees it.
    driver.then(ModalDriver::inspect(
        [&](QWidget *w) {
            auto stack = w->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
            shownPage = stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
            shownText = shownEditors(w);
        },
        reply(Accept)));

    TGloInputDlg dialog(mode, preset, QStringLiteral("请输入"), &value, nullptr);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen[0].title, QStringLiteral("数据输入"));
    QCOMPARE(shownPage, page);
    QCOMPARE(shownText, shown);
    // Comparing variants can convert one side to the type of the other, so the stored type is
    // checked separately.
    QCOMPARE(value.userType(), stored.userType());
    QCOMPARE(value, stored);
}

// Starts from a UTC preset and changes both editors. The result must carry the date of one editor,
// the time of the other and local time, so the preset's UTC does not survive the round trip.
void PromptsTest::dateTimeRecombinedAsLocalTime()
{
    const QDateTime preset(QDate(2021, 3, 4), QTime(13, 45), Qt::UTC);
    QVariant value;
    ModalDriver driver;
    driver.then(ModalDriver::inspect(
        [](QWidget *w) {
            w->findChild<QDateEdit *>(QStringLiteral("dateEdit_RiQiShiJian_RiQi"))->setDate(QDate(2022, 12, 31));
            w->findChild<QTimeEdit *>(QStringLiteral("timeEdit_RiQiShiJian_ShiJian"))->setTime(QTime(23, 59));
        },
        reply(Accept)));
    TGloInputDlg dialog(3, preset, QString(), &value, nullptr);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    VERIFY_MODALS(driver);
    QCOMPARE(value.type(), QVariant::DateTime);
    const QDateTime stored = value.toDateTime();
    QCOMPARE(stored.date(), QDate(2022, 12, 31));
    QCOMPARE(stored.time(), QTime(23, 59));
    QCOMPARE(stored.timeSpec(), Qt::LocalTime);
}

void PromptsTest::dialogRejected_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("how");
    QTest::addColumn<QVariant>("before");

    // Three modes with three ways of leaving give nine rows, each starting from an invalid
    // variant. The row after the loop starts from a text, to show that a value already held is not
    // cleared either.
    for (int mode = 1; mode <= 3; ++mode) {
        QTest::addRow("mode %d, 退出", mode) << mode << int(Cancel) << QVariant();
        QTest::addRow("mode %d, escape", mode) << mode << int(EscapeKey) << QVariant();
        QTest::addRow("mode %d, window closed", mode) << mode << int(CloseWindow) << QVariant();
    }
    QTest::newRow("a held value stays") << 1 << int(Cancel) << QVariant(QStringLiteral("旧值"));
}

void PromptsTest::dialogRejected()
{
    QFETCH(int, mode);
    QFETCH(int, how);
    QFETCH(QVariant, before);

    QVariant value = before;
    ModalDriver driver;
    driver.then(ModalDriver::inspect(
        [](QWidget *w) {   // an edit that must not reach the value
            // Sets the editors of all three pages, so the edit reaches the visible page in
            // whichever mode the row runs.
            for (auto edit : w->findChildren<QDateTimeEdit *>())
                edit->setDateTime(QDateTime(QDate(2030, 6, 7), QTime(8, 9)));
        },
        reply(Reply(how))));
    TGloInputDlg dialog(mode, QVariant(QDate(2021, 3, 4)), QString(), &value, nullptr);
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    VERIFY_MODALS(driver);
    // A rejected dialog must not write to the caller's variant at all: an invalid one stays
    // invalid and a held one keeps its content.
    QCOMPARE(value.isValid(), before.isValid());
    QCOMPARE(value, before);
}

// Kind 0 is text, 1 to 3 are date, time and both, 4 is an integer, 5 a decimal and 6 an entry of a
// list. For kind 6 the preset is the list, extra is the index to preselect, and the value is an
// index again.
void PromptsTest::inputValueKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("preset");
    QTest::addColumn<QVariant>("extra");
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("dialog");   // empty: nothing may be shown
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QVariant>("value");

    const QString input = QStringLiteral("QInputDialog");
    const QString own = QStringLiteral("TGloInputDlg");
    const QVariant none;
    const QStringList abb{"a", "b", "b"};
    const QDate date(2021, 3, 4);
    const QTime time(8, 30);

    QTest::newRow("text") << 0 << QVariant("abc") << none << int(Accept) << input << "abc" << true << QVariant("abc");
    // What a cancelled dialog leaves behind depends on the kind: an empty string for text, the
    // preset for an integer, the preselected index for an item, and an invalid variant for a date.
    QTest::newRow("text cancelled") << 0 << QVariant("abc") << none << int(Cancel) << input << "abc" << false
                                    << QVariant(QString());
    QTest::newRow("integer") << 4 << QVariant(42) << none << int(Accept) << input << "42" << true << QVariant(42);
    QTest::newRow("integer from text") << 4 << QVariant("17") << none << int(Accept) << input << "17" << true
                                       << QVariant(17);
    QTest::newRow("integer cancelled") << 4 << QVariant(42) << none << int(EscapeKey) << input << "42" << false
                                       << QVariant(42);
    // The dialog keeps three decimal places, so the confirmed value is the rounded 1.235 and not
    // the preset 1.23456.
    QTest::newRow("decimal") << 5 << QVariant(1.23456) << none << int(Accept) << input << "1.235" << true
                             << QVariant(1.235);
    // The standard dialog preselects by text, so the second b shows as the first.
    QTest::newRow("item, first equal") << 6 << QVariant(abb) << QVariant(2) << int(Accept) << input << "1:b" << true
                                       << QVariant(1);
    // The driver selects index 2, yet the value is 1: both entries read b, and the first one with
    // the chosen text counts.
    QTest::newRow("item, second b chosen") << 6 << QVariant(abb) << QVariant(0) << int(ChooseLastItem) << input
                                           << "0:a" << true << QVariant(1);
    // An empty list shows an empty text field instead of a list.
    QTest::newRow("item, empty list") << 6 << QVariant(QStringList()) << QVariant(0) << int(Accept) << input << ""
                                      << true << QVariant(-1);
    QTest::newRow("item cancelled") << 6 << QVariant(QStringList{"a", "b", "c"}) << QVariant(2) << int(Cancel)
                                    << input << "2:c" << false << QVariant(2);
    QTest::newRow("date") << 1 << QVariant(date) << none << int(Accept) << own << "2021-03-04" << true
                          << QVariant(date);
    QTest::newRow("date cancelled") << 1 << QVariant(date) << none << int(Cancel) << own << "2021-03-04" << false
                                    << none;
    QTest::newRow("time") << 2 << QVariant(time) << none << int(Accept) << own << "08:30" << true << QVariant(time);
    QTest::newRow("date-time") << 3 << QVariant(QDateTime(date, time)) << none << int(Accept) << own
                               << "2021-03-04 08:30" << true << QVariant(QDateTime(date, time));
    // The kinds -1 and 7 lie just outside the range 0 to 6. They must return false, show no dialog
    // and leave the value invalid.
    QTest::newRow("kind -1") << -1 << QVariant("abc") << none << int(Accept) << QString() << QString() << false
                             << none;
    QTest::newRow("kind 7") << 7 << QVariant("abc") << none << int(Accept) << QString() << QString() << false << none;
}

void PromptsTest::inputValueKinds()
{
    QFETCH(int, kind);
    QFETCH(QVariant, preset);
    QFETCH(QVariant, extra);
    QFETCH(int, how);
    QFETCH(QString, dialog);
    QFETCH(QString, shown);
    QFETCH(bool, result);
    QFETCH(QVariant, value);

    const QString prompt = QStringLiteral("请输入新的值");
    QString shownText, shownPrompt;
    ModalDriver driver(3000);
    // For a row without a dialog no answer is queued, so a dialog that opens against expectation
    // is reported by the driver.
    if (!dialog.isEmpty())
        driver.then(ModalDriver::inspect(
            [&](QWidget *w) {
                shownText = shownValue(w);
                shownPrompt = promptOf(w);
            },
            reply(Reply(how))));

    InputOptions options;
    QCOMPARE(inputValue(kind, preset, extra, prompt, &options, nullptr), result);
    VERIFY_MODALS(driver);   // also fails on anything shown when nothing may be
    if (dialog.isEmpty()) {
        QVERIFY(driver.seen.isEmpty());
    } else {
        QCOMPARE(driver.seen.size(), 1);
        QCOMPARE(driver.seen[0].className, dialog);
        // The title depends on which of the two dialog classes opened, so it is derived from the
        // class name instead of having a column.
        QCOMPARE(driver.seen[0].title, dialog == QLatin1String("QInputDialog") ? QStringLiteral("输入")
                                                                               : QStringLiteral("数据输入"));
        QCOMPARE(shownPrompt, prompt);
        QCOMPARE(shownText, shown);
    }
    // The type is checked as well as the value because an integer and a decimal of equal size can
    // compare as equal variants.
    QCOMPARE(options.value.userType(), value.userType());
    QCOMPARE(options.value, value);
}

void PromptsTest::numberBounds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("typing");   // else set through the dialog's own API
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("held");   // what the spin box then holds
    QTest::addColumn<QVariant>("value");

    // The bounds are symmetric: the minimum is -2147483647, one above the smallest int.
    QTest::newRow("integer minimum") << 4 << true << "-2147483647" << "-2147483647" << QVariant(-2147483647);
    QTest::newRow("integer maximum") << 4 << true << "2147483647" << "2147483647" << QVariant(2147483647);
    // The last digit of a number below the minimum is refused.
    QTest::newRow("integer below minimum typed") << 4 << true << "-2147483648" << "-214748364"
                                                 << QVariant(-214748364);
    // A number set through the dialog's own function is moved to the nearest bound, while a typed
    // one loses the digit that would cross it. The same input therefore ends at -2147483647 here
    // and at -214748364 above.
    QTest::newRow("integer below minimum set") << 4 << false << "-2147483648" << "-2147483647"
                                               << QVariant(-2147483647);
    QTest::newRow("decimal minimum") << 5 << true << "-2147483647.000" << "-2147483647.000"
                                     << QVariant(-2147483647.0);
    // The held text has no decimals because it is read as typed, before the box formats it. The
    // row below sets the number instead and reads ".000".
    QTest::newRow("decimal above maximum typed") << 5 << true << "2147483648" << "214748364" << QVariant(214748364.0);
    QTest::newRow("decimal above maximum set") << 5 << false << "2147483648" << "2147483647.000"
                                               << QVariant(2147483647.0);
    // Typing cuts off and does not round: 3.14159 stops at 3.141, where rounding would give 3.142.
    QTest::newRow("decimal, a fourth place typed") << 5 << true << "3.14159" << "3.141" << QVariant(3.141);
    QTest::newRow("decimal, a fourth place set") << 5 << false << "2.71828" << "2.718" << QVariant(2.718);
}

// Enters the number as a user would (or through the dialog's setter) and
// presses OK: what the dialog returns never lies outside the bounds.
void PromptsTest::numberBounds()
{
    QFETCH(int, kind);
    QFETCH(bool, typing);
    QFETCH(QString, entered);
    QFETCH(QString, held);
    QFETCH(QVariant, value);

    QString heldText = QStringLiteral("<not seen>");
    ModalDriver driver;
    driver.then([&](QWidget *w) {
        auto input = qobject_cast<QInputDialog *>(w);
        // QSpinBox and QDoubleSpinBox share this base class, so the same lambda serves both kinds.
        auto spin = w->findChild<QAbstractSpinBox *>();
        QAbstractButton *ok = inputDialogButton(w, QDialogButtonBox::Ok);
        if (!input || !spin || !ok)
            return;
        if (typing) {
            // The box opens with the preset 7. Selecting it first makes the typed digits replace
            // it instead of joining it.
            spin->selectAll();
            QTest::keyClicks(spin, entered);
        } else if (kind == IntegerValue) {
            // The text is read as 64 bits and limited to the int range before the cast.
            // -2147483648 passes unchanged, so it is the dialog's own minimum that raises it to
            // -2147483647.
            input->setIntValue(int(qBound(qint64(INT_MIN), entered.toLongLong(), qint64(INT_MAX))));
        } else {
            input->setDoubleValue(entered.toDouble());
        }
        // Read before the click, so this is what the box held after the entry; the value the
        // dialog returned is compared separately.
        heldText = spin->text();
        ok->click();
    });

    InputOptions options;
    QVERIFY(inputValue(kind, 7, QVariant(), QStringLiteral("数量"), &options, nullptr));
    VERIFY_MODALS(driver);
    QCOMPARE(heldText, held);
    QCOMPARE(options.value.userType(), value.userType());
    QCOMPARE(options.value, value);
}

void PromptsTest::inputValueParent_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("giveParent");
    QTest::addColumn<bool>("expectActive");   // else the given parent

    QTest::newRow("text, no parent") << 0 << false << true;
    QTest::newRow("text, parent given") << 0 << true << false;
    QTest::newRow("date, no parent") << 1 << false << true;
    QTest::newRow("date, parent given") << 1 << true << true;   // the date dialog always sits on the active window
}

void PromptsTest::inputValueParent()
{
    QFETCH(int, kind);
    QFETCH(bool, giveParent);
    QFETCH(bool, expectActive);

    ActiveWindow active;
    QVERIFY(active.show());
    QWidget other;
    QWidget *parent = nullptr;
    ModalDriver driver;
    // The parent is noted while the dialog is open and then compared as a plain address, without
    // being dereferenced.
    driver.then(ModalDriver::inspect([&](QWidget *w) { parent = w->parentWidget(); }, reply(Accept)));
    InputOptions options;
    QVERIFY(inputValue(kind, QVariant(), QVariant(), QString(), &options, giveParent ? &other : nullptr));
    VERIFY_MODALS(driver);
    QCOMPARE(parent, expectActive ? &active.window : &other);
}

void PromptsTest::noDateDialogLeftBehind()
{
    ActiveWindow active;
    QVERIFY(active.show());
    // Starting from zero makes the later counts meaningful, as a dialog left by an earlier test
    // would otherwise be blamed on the calls below.
    QCOMPARE(dateDialogsAlive(), 0);

    ModalDriver driver;
    // Answers are used in the order they were queued: the first dialog is confirmed and the second
    // cancelled, which covers both ways out.
    driver.then(reply(Accept)).then(reply(Cancel));
    InputOptions first, second;
    QVERIFY(inputValue(DateValue, QDate(2021, 3, 4), QVariant(), QStringLiteral("形成日期"), &first, nullptr));
    // No event loop runs between the call and the count, so the dialog must already be destroyed
    // when inputValue returns; a deletion merely scheduled for later would still be counted.
    QCOMPARE(dateDialogsAlive(), 0);
    QVERIFY(!inputValue(DateValue, QDate(2021, 3, 5), QVariant(), QStringLiteral("形成日期"), &second, nullptr));
    QCOMPARE(dateDialogsAlive(), 0);
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), 2);
    QCOMPARE(first.value, QVariant(QDate(2021, 3, 4)));
    // The cancelled call was given a valid preset, but that date must not appear in its options.
    QVERIFY(!second.value.isValid());
}

GUIJIQI_TEST_MAIN(PromptsTest)
#include "tst_prompts.moc"
