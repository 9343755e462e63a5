#pragma once

#include "storecheck.h"
#include "textrecorder.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QSqlDatabase;
class QSqlQuery;
class QVariant;

// TIniCfgDataModule ("data module"): owns the one named connection to the
// document store, brings an older store up to date when it opens it, hands
// out document keys, and owns the background checks of the store file and
// their pause, and the recorder of the attachments' texts with its thread.
class TIniCfgDataModule : public QObject
{
    Q_OBJECT
public:
    explicit TIniCfgDataModule(QObject *parent);
    ~TIniCfgDataModule() override;

    // Opens the store at path; a store of an older version that can be
    // written gets the tables added since (upgradeStore).
    bool openDatabase(const QString &path);
    void closeDatabase();
    // The next document key from SEQ_KB02, past every key in use in T1, or -1
    // when there is none to give. Inside an open transaction it is part of it.
    qint64 nextDocumentKey();
    // Creates the tables and indexes added since the first stores where they
    // are missing (schema.sql's last part), in one transaction, once per open
    // store: opening does it, and a write repeats it only while opening
    // could not (another program held the file). A file without the document
    // tables is no store and gets none; a store known to be damaged, or a
    // file or folder that cannot be written, is left as it is.
    void upgradeStore();
    // Whether the open store's file and folder can be written.
    bool isWritable() const;
    // The open store's file.
    QString path() const { return storePath; }

    // The structure check of the open store, in the background. When it
    // finds the store sound, a whole-file check follows wholeCheckDelayMs
    // later if none found it sound in the last wholeCheckIntervalSecs and
    // the store can be written (the check's time is recorded in the store,
    // table STORE_CHECK).
    void startCheck();
    // The whole-file check at once (the schedule's own step).
    void startWholeCheck();
    StoreCheck *check() { return &storeCheck; }
    // The background recording of the attachments' texts, on the open store.
    TextRecorder *textRecorder() { return &recorder; }
    // Held by every write and by the actions that read the store whole: the
    // running check stops for the pause's lifetime and runs again after.
    CheckPause pauseCheck() { return CheckPause(&storeCheck); }

    static constexpr qint64 wholeCheckIntervalSecs = 24 * 3600;
    static constexpr int wholeCheckDelayMs = 10 * 60 * 1000;

    const QString driverName;
    const QString connectionName;

signals:
    // Before every write on the program's connection. A statement still
    // reading there (the search grid's, whose rows are fetched as they are
    // shown) holds an older state of the store, and after another
    // connection's commit (the text recorder's) the write could not start:
    // whoever reads so ends its statement now.
    void aboutToWrite();

private:
    void textsChecked(const TextIndexFindings &texts);
    void checkFinished(CheckKind kind, bool ok, const QDateTime &lastWholeCheck);
    void recordWholeCheck();

    QSqlQuery *moduleQuery = nullptr;
    QString storePath;
    bool upgraded = false;
    bool textsNeedRebuild = false;   // as the running whole-file check found
    StoreCheck storeCheck;
    TextRecorder recorder;
    QTimer wholeCheckTimer;
};

// The program-wide store module, created on first use with the application
// object as parent.
TIniCfgDataModule *storeModule();
// The store module's connection, opened again if it is not open.
QSqlDatabase storeConnection();
// Deletes the store module (closing its connection), if there is one.
void deleteStoreModule();
// Opens "shuju.db3" in the executable's folder. A store that cannot be
// opened does not stop the program: the window opens, and each action that
// needs the store reports that it failed.
void openStore();
// The same for the store in folder; start-up passes the program folder.
void openStoreIn(const QString &folder);

// Whether a stored key is an integer (not text, a real or NULL); *key gets it.
bool documentKeyFrom(const QVariant &value, qint64 *key);
