#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

// What a test saw of one modal window.
struct SeenModal
{
    QString className;
    QString title;
    QString text;   // a message box's text, an input dialog's label
};

// Answers the modal windows that the code under test opens, one queued
// answer per window, in order. A window that appears with no answer queued,
// or that an answer leaves open, is rejected after a timeout and recorded as
// a problem, so that a test never hangs on a dialog.
class ModalDriver : public QObject
{
    Q_OBJECT
public:
    using Answer = std::function<void(QWidget *)>;

    explicit ModalDriver(int timeoutMs = 10000, QObject *parent = nullptr);
    ~ModalDriver() override;

    // Queues the answer for the next modal window.
    ModalDriver &then(Answer answer);

    // Waits (up to the timeout) until every queued answer was used.
    bool waitDone();
    // No answer left, nothing unexpected; else the reasons.
    bool ok() const { return problems.isEmpty() && pending.isEmpty(); }
    QString report() const;
    // Each message box seen, as "title|text".
    QStringList messageBoxes() const;

    QList<SeenModal> seen;
    QStringList problems;

    // Ready-made answers.
    static Answer press(QMessageBox::StandardButton button);
    static Answer chooseFile(const QString &path);          // a QFileDialog
    // Accepts a QFileDialog with exactly this path, past the dialog's own
    // checks (the widget dialog would open a folder instead of returning it,
    // or ask about an existing file; a platform dialog may return it).
    static Answer returnPath(const QString &path);
    static Answer enterText(const QString &text);           // a QInputDialog
    static Answer acceptDialog();
    static Answer rejectDialog();
    // Records the window, then runs answer.
    static Answer inspect(std::function<void(QWidget *)> look, Answer answer);

private:
    void poll();
    void closeStuck(QWidget *w, const QString &why);

    QList<Answer> pending;
    QTimer timer;
    int timeoutMs;
    QPointer<QWidget> current;
};

// What a driver saw of the modal windows of one action, kept after the
// driver is gone (MainWindowFixture::click). VERIFY_MODALS takes it as it
// takes a driver.
class ModalRun
{
public:
    // Waits (up to the driver's timeout) until the driver is done.
    explicit ModalRun(ModalDriver &driver);

    bool waitDone() const { return done; }
    bool ok() const { return succeeded; }
    QString report() const { return reportText; }
    QStringList messageBoxes() const { return boxes; }

    QList<SeenModal> seen;
    QStringList problems;

private:
    bool done = false;
    bool succeeded = false;
    QString reportText;
    QStringList boxes;
};

// The child widget of root with that object name; a missing one ends the
// test program at once, since every later step would only fail on it.
template<typename T>
T *requireChild(const QObject *root, const char *name)
{
    T *w = root->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// Runs the check inside the test function: QVERIFY2 with the driver's report.
#define VERIFY_MODALS(driver) QVERIFY2((driver).waitDone() && (driver).ok(), qPrintable((driver).report()))
