/*
 * Polls for the active modal widget every 10 ms and hands each new one to the next queued answer,
 * from within the event loop the dialog itself runs. Properties on the widget mark it as seen and
 * date it. Answers are queued with then() before the action that opens the windows, and waitDone()
 * comes before ok() and report(), which may otherwise be read too early. ModalRun follows that
 * order and copies the outcome.
 */
#include "modaldriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTest>

ModalDriver::ModalDriver(int timeoutMs, QObject *parent)
    : QObject(parent)
    , timeoutMs(timeoutMs)
{
    connect(&timer, &QTimer::timeout, this, &ModalDriver::poll);
    timer.start(10);
}

ModalDriver::~ModalDriver() = default;

ModalDriver &ModalDriver::then(Answer answer)
{
    pending << std::move(answer);
    return *this;
}

bool ModalDriver::waitDone()
{
    // An empty queue is not enough, since the last answer is taken before it runs; its window must
    // also be hidden or destroyed. The extra second lets poll() close a window left open and note
    // why: with a timeout of 10000 ms, the wait lasts up to 11000.
    return QTest::qWaitFor([this] { return pending.isEmpty() && (!current || !current->isVisible()); }, timeoutMs + 1000);
}

QString ModalDriver::report() const
{
    QStringList lines = problems;
    if (!pending.isEmpty())
        lines << QStringLiteral("%1 expected modal window(s) never appeared").arg(pending.size());
    for (const SeenModal &s : seen)
        lines << QStringLiteral("seen %1 \"%2\": %3").arg(s.className, s.title, s.text);
    return lines.join(QLatin1Char('\n'));
}

void ModalDriver::closeStuck(QWidget *w, const QString &why)
{
    problems << why;
    // reject() gives the code waiting in exec() a cancelled result; a modal widget that is no
    // dialog can only be closed.
    if (auto dialog = qobject_cast<QDialog *>(w))
        dialog->reject();
    else
        w->close();
}

void ModalDriver::poll()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible())
        return;
    // A progress dialog comes and goes with the work it shows, after a delay
    // that depends on the machine's speed: it is neither answered nor counted.
    if (qobject_cast<QProgressDialog *>(w))
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (w->property("modalDriverSeen").toBool()) {
        // The time counts from the first sighting: with a timeout of 10000 ms, a window first seen
        // at 5000 is closed by the first poll after 15000.
        if (now - w->property("modalDriverSince").toLongLong() > timeoutMs)
            closeStuck(w, QStringLiteral("modal window \"%1\" was left open").arg(w->windowTitle()));
        return;
    }
    w->setProperty("modalDriverSeen", true);
    w->setProperty("modalDriverSince", now);
    SeenModal s{QString::fromLatin1(w->metaObject()->className()), w->windowTitle(), QString()};
    // Other windows, file dialogs among them, are recorded with an empty text.
    if (auto box = qobject_cast<QMessageBox *>(w))
        s.text = box->text();
    else if (auto input = qobject_cast<QInputDialog *>(w))
        s.text = input->labelText();
    seen << s;
    current = w;
    // With no answer queued the window is closed in this same poll, without waiting for the
    // timeout.
    if (pending.isEmpty()) {
        closeStuck(w, QStringLiteral("unexpected modal window %1 \"%2\": %3").arg(s.className, s.title, s.text));
        return;
    }
    Answer answer = pending.takeFirst();
    // The window may be destroyed before the queued event runs; the guarded pointer is then null
    // and the answer is dropped.
    QPointer<QWidget> target(w);
    // Answer from a fresh event, so that a nested modal window can still be polled.
    QTimer::singleShot(0, this, [answer, target] {
        if (target)
            answer(target);
    });
}

ModalDriver::Answer ModalDriver::press(QMessageBox::StandardButton button)
{
    return [button](QWidget *w) {
        auto box = qobject_cast<QMessageBox *>(w);
        if (box && box->button(button)) {
            box->button(button)->click();
        } else if (auto dialog = qobject_cast<QDialog *>(w)) {
            // A box without the button, or another kind of dialog, is accepted for Ok and Yes and
            // rejected for the rest, so press(No) rejects a plain dialog.
            const bool yes = button == QMessageBox::Ok || button == QMessageBox::Yes;
            yes ? dialog->accept() : dialog->reject();
        }
    };
}

ModalDriver::Answer ModalDriver::chooseFile(const QString &path)
{
    return [path](QWidget *w) {
        auto dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog) {
            static_cast<QDialog *>(w)->reject();
            return;
        }
        dialog->selectFile(path);
        // The line edit decides what accept() takes, as if typed.
        if (auto edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(path);
        // QFileDialog makes accept() protected, so the call goes through the base class; being
        // virtual, it still runs the file dialog's own checks.
        static_cast<QDialog *>(dialog)->accept();
    };
}

ModalDriver::Answer ModalDriver::returnPath(const QString &path)
{
    return [path](QWidget *w) {
        auto dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog) {
            static_cast<QDialog *>(w)->reject();
            return;
        }
        if (auto edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(path);
        // done() closes the dialog with the accepted result without going through accept(), where
        // those checks are.
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    };
}

ModalDriver::Answer ModalDriver::enterText(const QString &text)
{
    return [text](QWidget *w) {
        if (auto input = qobject_cast<QInputDialog *>(w)) {
            input->setTextValue(text);
            input->accept();
        } else if (auto dialog = qobject_cast<QDialog *>(w)) {
            // A dialog of the wrong kind is cancelled rather than left to block until the timeout.
            dialog->reject();
        }
    };
}

ModalDriver::Answer ModalDriver::acceptDialog()
{
    return [](QWidget *w) {
        if (auto dialog = qobject_cast<QDialog *>(w))
            dialog->accept();
    };
}

ModalDriver::Answer ModalDriver::rejectDialog()
{
    return [](QWidget *w) {
        if (auto dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
    };
}

ModalDriver::Answer ModalDriver::inspect(std::function<void(QWidget *)> look, Answer answer)
{
    return [look, answer](QWidget *w) {
        // The look comes first, since the answer may close the window.
        look(w);
        answer(w);
    };
}

// The wait runs in the initialiser, so the results below are copied only after it has ended.
ModalRun::ModalRun(ModalDriver &driver)
    : done(driver.waitDone())
{
    succeeded = driver.ok();
    reportText = driver.report();
    boxes = driver.messageBoxes();
    seen = driver.seen;
    problems = driver.problems;
}

QStringList ModalDriver::messageBoxes() const
{
    QStringList boxes;
    // The exact class name is compared, so a subclass with its own Q_OBJECT is left out here
    // although poll() records its text.
    for (const SeenModal &s : seen)
        if (s.className == QLatin1String("QMessageBox"))
            boxes << s.title + QLatin1Char('|') + s.text;
    return boxes;
}
