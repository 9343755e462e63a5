#pragma once

// The background side of the attachments' texts: one thread of its own that
// owns a read-write connection to the store, opened there with the text
// tokenizer and used by no other thread. It lists the attachments that wait
// for their text, reads one, and records its text, each step on request and
// answered by a signal with plain data. Its steps yield to the window: while
// a BackgroundHold is held (every write of the window, 备份, 检查), a write
// under way is rolled back and none starts; it is run again once none is
// held, and so is one that meets another connection's lock. Before its
// first write the recorder switches the store to WAL mode, so that the
// window's reads never wait for it nor its commits for them; the store
// module switches it back when it closes the store, so that the file alone
// is the store whenever the program does not run. A store with nothing to
// record is never switched.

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
    // The records (each text made valid UTF-8 here, see TextRecord) in one
    // transaction, answered by one recorded. The store gets the newer
    // tables first, if it lacks them.
    void record(const QVector<TextRecord> &records);
    // One record of a whole text (or, with hasText false, of the reason
    // there is none).
    void recordText(const WaitingAttachment &attachment, bool hasText, const QByteArray &textOrReason);
    // Makes the texts and their index agree again (repairTextIndex); with
    // rebuild, the index is emptied and made again from the texts in the
    // background, and storeHealth() hears of it.
    void repairIndex(bool rebuild);
    // Empties the store's WAL log into the file, as soon as no read of an
    // older state of the store is in its way (tried again for a while), so
    // that a deleted attachment's bytes leave the folder's files. Nothing
    // is answered.
    void emptyLog();
    // Whether the recorder switched the store to WAL mode.
    bool switchedToWriteAheadLog() const;
    // Whether a step was asked for and not yet answered.
    bool isBusy() const { return busy > 0; }

signals:
    void listed(const WaitingList &list);
    void attachmentRead(const AttachmentRead &read);
    void recorded(const TextStep &step);
    void repaired(const IndexRepair &repair);
    // While listWaiting gives texts their parts in the index: how many
    // still wait for them (0 once none does).
    void indexing(int left);

private:
    template<typename Step>
    void dispatch(Step step);
    // Hands the thread's answer on, once the window has taken note of it.
    template<typename Result>
    void relay(void (TextConnection::*from)(const Result &), void (TextRecorder::*to)(const Result &));
    // Answers with a step that failed for why, as the thread would.
    template<typename Result>
    void refuse(void (TextRecorder::*answer)(const Result &), const QString &why);
    void answered(const TextStep &step);
    // Why no write may start now; empty when one may.
    QString whyNoWrite() const;

    QThread thread;
    QPointer<TextConnection> connection;
    std::shared_ptr<std::atomic_bool> stopping;
    std::shared_ptr<std::atomic_bool> switchedToLog;
    int busy = 0;
};

// The bytes as the store keeps a text: valid UTF-8 (each invalid sequence
// replaced as QString::fromUtf8 does), every character in its compatibility
// form (Unicode NFKC: full-width Latin letters, digits and punctuation as
// ASCII, as the search folds what the user types), a NUL as a space. Made a
// piece at a time, so that a long text is held twice at most.
QByteArray indexableUtf8(const QByteArray &bytes);
