#pragma once

#include <QObject>
#include <QString>

class QSqlDatabase;
class QSqlQuery;

// TIniCfgDataModule ("data module"): owns the one named connection to the
// document store and hands out document keys.
class TIniCfgDataModule : public QObject
{
    Q_OBJECT
public:
    explicit TIniCfgDataModule(QObject *parent);
    ~TIniCfgDataModule() override;

    bool openDatabase(const QString &path);
    void closeDatabase();
    // The next document key from SEQ_KB02, past every key in use in T1, or -1
    // when there is none to give. Inside an open transaction it is part of it.
    qint64 nextDocumentKey();

    const QString driverName;
    const QString connectionName;

private:
    QSqlQuery *moduleQuery = nullptr;
};

// The program-wide store module, created on first use with the application
// object as parent.
TIniCfgDataModule *storeModule();
// The store module's connection, opened again if it is not open.
QSqlDatabase storeConnection();
// Deletes the store module (closing its connection), if there is one.
void deleteStoreModule();
// Opens "shuju.db3" in the executable's folder; the outcome is not passed on.
void openStore();
// The same for the store in folder; start-up passes the program folder.
void openStoreIn(const QString &folder);
