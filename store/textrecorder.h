#pragma once

// The background side of the attachments' texts: one thread of its own that
// owns a read-write connection to the store, opened there with the text
// tokenizer and used by no other thread. It lists the attachments that wait
// for their text, reads one, and records its text, each step on request and
// answered by a signal with plain data. Its steps yield to the window: while
// a BackgroundHold is held (every write of the window, 备份, 检查), a write
// under way is rolled back and none starts; it is run again once none is
// held, and so is one that meets another connection's lock. The store runs
// in WAL mode while texts are recorded (useWriteAheadLog), so the window's
// reads never wait for the recorder, nor its commits for them.

#include "contenttext.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <memory>

class TextConnection;

class TextRecorder : public QObject
{
    Q_OBJECT
public:
    explicit TextRecorder(QObject *parent = nullptr);
    ~TextRecorder() override;

    // Starts the thread on the store at path; a running one stops first.
    void open(const QString &path);
    // Stops the thread: a step under way is cut short and answers nothing.
    void close();

    // One step at a time; each is answered by its signal.
    void listWaiting();
    void readAttachment(qint64 rowId);
    // The text (UTF-8, made valid here) or, with hasText false, the reason
    // there is none. The store gets the newer tables first, if it lacks them.
    void recordText(const WaitingAttachment &attachment, bool hasText, const QByteArray &textOrReason);
    // Empties the store's WAL log into the file, as soon as no read of an
    // older state of the store is in its way (tried again for a while), so
    // that a deleted attachment's bytes leave the folder's files. Nothing
    // is answered.
    void emptyLog();
    // Whether a step was asked for and not yet answered.
    bool isBusy() const { return busy; }

signals:
    void listed(const WaitingList &list);
    void attachmentRead(const AttachmentRead &read);
    void recorded(const TextStep &step);

private:
    template<typename Step>
    void dispatch(Step step);
    void answered(const TextStep &step);

    QThread thread;
    QPointer<TextConnection> connection;
    std::shared_ptr<std::atomic_bool> stopping;
    bool busy = false;
};

// The bytes as valid UTF-8: the same array when they are, else with each
// invalid sequence replaced as QString::fromUtf8 does. Read a piece at a
// time, so that checking a long text costs no copy of it.
QByteArray validUtf8(const QByteArray &bytes);
