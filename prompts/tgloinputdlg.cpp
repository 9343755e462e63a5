/*
 * Asks for a date, a time or both on one page of a stacked widget and hands the answer back
 * through a pointer. The mode given to the constructor picks the page and the preset type it
 * takes, and accept() uses the same mode to pick the editors it reads. The caller's variant is
 * written only on acceptance, so it must outlive the dialog and stays as it was after a cancel.
 */
#include "tgloinputdlg.h"
#include "ui_tgloinputdlg.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QHeaderView>
#include <QTableView>

namespace {

// Qt sizes a date edit's calendar by its font alone, without the style
// sheet's frame around the days, and the last week comes out cut. Give it
// room for every row and column at their least size, inside that frame.
void fitCalendar(QDateEdit *edit)
{
    // Needs calendarPopup switched on for the edit: without it calendarWidget() gives null.
    QCalendarWidget *calendar = edit->calendarWidget();
    // The style sheet is applied on polishing; measured earlier, the margins below could lack its
    // frame.
    calendar->ensurePolished();
    // These are object names from inside Qt's calendar; if either child is not found, the calendar
    // keeps Qt's own size.
    auto days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    auto bar = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"));
    if (!days || !days->model() || !bar)
        return;
    const QMargins frame = days->contentsMargins();
    // For example, 7 rows of at least 20 pixels in a frame of 1 pixel give 7 * 20 + 1 + 1 = 142.
    const int height = days->model()->rowCount() * days->verticalHeader()->minimumSectionSize()
                       + frame.top() + frame.bottom();
    const int width = days->model()->columnCount() * days->horizontalHeader()->minimumSectionSize()
                      + frame.left() + frame.right();
    // The bar stands above the days, so heights add up while the wider of the two sets the width;
    // expandedTo() never makes an existing minimum smaller.
    calendar->setMinimumSize(calendar->minimumSize().expandedTo(
        QSize(qMax(width, bar->sizeHint().width()), bar->sizeHint().height() + height)));
}

} // namespace

TGloInputDlg::TGloInputDlg(int mode, const QVariant &preset, const QString &prompt, QVariant *valueOut,
                           QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TGloInputDlg)
    , valueOut(valueOut)
    , mode(mode)
{
    ui->setupUi(this);
    ui->label->setText(prompt);
    fitCalendar(ui->dateEdit_RiQi);
    fitCalendar(ui->dateEdit_RiQiShiJian_RiQi);

    // A preset of another type is ignored rather than converted: the editors
    // keep their initial values.
    switch (mode) {
    case 1:
        ui->stackedWidget->setCurrentWidget(ui->page_RiQi);
        if (preset.type() == QVariant::Date)
            ui->dateEdit_RiQi->setDate(preset.toDate());
        break;
    case 2:
        ui->stackedWidget->setCurrentWidget(ui->page_ShiJian);
        if (preset.type() == QVariant::Time)
            ui->timeEdit_ShiJian->setTime(preset.toTime());
        break;
    case 3:
        ui->stackedWidget->setCurrentWidget(ui->page_RiQiShiJian);
        if (preset.type() == QVariant::DateTime) {
            // Split over two editors here; accept() joins them again as local time.
            const QDateTime dateTime = preset.toDateTime();
            ui->dateEdit_RiQiShiJian_RiQi->setDate(dateTime.date());
            ui->timeEdit_RiQiShiJian_ShiJian->setTime(dateTime.time());
        }
        break;
    }
}

TGloInputDlg::~TGloInputDlg()
{
    delete ui;
}

// Stores the value before the base class ends exec(), so the caller finds it there on return. A
// mode outside 1 to 3 writes nothing but still accepts.
void TGloInputDlg::accept()
{
    switch (mode) {
    case 1:
        *valueOut = QVariant(ui->dateEdit_RiQi->date());
        break;
    case 2:
        *valueOut = QVariant(ui->timeEdit_ShiJian->time());
        break;
    case 3:
        *valueOut = QVariant(QDateTime(ui->dateEdit_RiQiShiJian_RiQi->date(),
                                       ui->timeEdit_RiQiShiJian_ShiJian->time(), Qt::LocalTime));
        break;
    }
    QDialog::accept();
}

void TGloInputDlg::setDateRange(const QDate &earliest, const QDate &latest)
{
    ui->dateEdit_RiQi->setDateRange(earliest, latest);
    ui->dateEdit_RiQiShiJian_RiQi->setDateRange(earliest, latest);
}

// Connected by its name when setupUi() runs: renaming the button or the slot alone breaks the link
// without a compile error.
void TGloInputDlg::on_pushButton_QuXiao_clicked()
{
    reject();
}

void TGloInputDlg::on_pushButton_QueDing_clicked()
{
    accept();
}
