// The child side of the import family: the import tab filing one
// attachment, from choosing the file to the completion message.

#include "childrun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace bench {

namespace {

// Answers the import's message boxes from a 1 ms poll, and notes when the
// completion box is shown.
class ImportAnswers : public QObject
{
public:
    // Filtering on the application catches boxes that the import has yet to create. The object
    // must therefore exist before the import button is clicked.
    ImportAnswers()
    {
        qApp->installEventFilter(this);
        connect(&poll, &QTimer::timeout, this, &ImportAnswers::answer);
        poll.start(1);
    }
    ~ImportAnswers() override { qApp->removeEventFilter(this); }

    // Stays -1 until the completion box appears; runImport takes a negative value as a failed run.
    double doneShownAt = -1;
    bool confirmed = false;
    QString unexpected;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Stamped from the Show event rather than from the poll, whose tick comes later and would
        // add its delay to the figure. The first completion box fixes the time.
        if (event->type() == QEvent::Show && doneShownAt < 0) {
            auto *box = qobject_cast<QMessageBox *>(watched);
            if (box && box->text().startsWith(QStringLiteral("导入完毕")))
                doneShownAt = monotonicMs();
        }
        return false;
    }

private:
    // The timer keeps firing in the nested event loop of a modal box, which is how a box gets
    // answered while runImport is still inside click().
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box->text() == QStringLiteral("确认导入数据吗?")) {
            confirmed = true;
            // The box must offer this button: button() returns null for one it lacks.
            box->button(QMessageBox::Yes)->click();
        } else if (box->text().startsWith(QStringLiteral("导入完毕"))) {
            box->button(QMessageBox::Ok)->click();
        } else {
            // Rejecting the box lets click() return, so that runImport can fail with the text
            // instead of hanging.
            unexpected = box->text();
            box->reject();
        }
    }

    QTimer poll;
};

} // namespace

// import FOLDER ATTACHMENT [OPTIONS]: from addAttachmentFile to the
// completion box.
int runImport(QApplication &app, const QStringList &args)
{
    ShownWindow shown(args.value(0), app);
    WindowOptions(args.mid(2)).applyTo(shown.window);
    // Selected before the idle wait, so that switching to the tab is not part of the measured
    // span.
    shown.widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
    if (!waitShownAndIdle(shown.watch, &shown.window))
        return fail(QStringLiteral("the main window was never shown"));
    auto *importButton = shown.widget<QPushButton>("pushButton_DaoRuShuJu");
    auto *title = shown.widget<QLineEdit>("lineEdit_LuRuBiaoTi");
    const long idleKb = currentRssKb();

    ImportAnswers answers;
    const double start = monotonicMs();
    shown.window.addAttachmentFile(args.value(1));
    // Read before the click, so it shows what addAttachmentFile left in the field and not what the
    // import did to it.
    const bool titled = !title->text().isEmpty();
    importButton->click();
    // click() returns after the boxes have been answered. With start at 1000, the completion box
    // at 1180 and the return at 1195, the report has ms=180 and click_end_ms=195.
    const double clickEnd = monotonicMs();
    const long peakKb = peakRssKb();

    if (!answers.unexpected.isEmpty())
        return fail(QStringLiteral("unexpected message: ") + answers.unexpected);
    if (!titled || !answers.confirmed || answers.doneShownAt < 0)
        return fail(QStringLiteral("the import did not run to its completion message"));
    report({QStringLiteral("ms=") + ms(answers.doneShownAt - start), QStringLiteral("click_end_ms=") + ms(clickEnd - start),
            QStringLiteral("hwm_kb=%1").arg(peakKb), QStringLiteral("idle_kb=%1").arg(idleKb)});
    return 0;
}

} // namespace bench
