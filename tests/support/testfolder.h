#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A temporary program folder with its own document store made from the schema.
class TestFolder
{
public:
    explicit TestFolder(bool withStore = true);
    bool isValid() const { return dir.isValid(); }
    QString path() const { return dir.path(); }
    QString filePath(const QString &name) const { return dir.filePath(name); }
    QString dbPath() const { return filePath(QStringLiteral("shuju.db3")); }

private:
    QTemporaryDir dir;
};

// Writes bytes to path; returns false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);
// Overwrites bytes at offset of the file, as a bad copy or disk would.
bool overwrite(const QString &path, qint64 offset, const QByteArray &bytes);
// Overwrites the whole page that holds the root of the named table or index.
bool overwriteRootPage(const QString &dbPath, const QString &name);
// Copies the folder from, with everything in it and the files' permissions, to to.
bool copyTree(const QString &from, const QString &to);
// Copies the SQL driver and image plug-ins of the program folder programDir
// into folder, for a start of the program there.
bool copyPlugins(const QString &programDir, const TestFolder &folder);
// Makes a sparse file of size bytes (fast even for large sizes).
bool makeSparseFile(const QString &path, qint64 size);
// The whole content of a file, or "<unreadable>".
QByteArray contentOf(const QString &path);
// The desktop folder below the test's HOME, where exports are proposed.
QString desktopPath();
// Deterministic pseudo-random bytes.
QByteArray randomBytes(int size, quint32 seed = 1);

// Opens path through the program's store module (the program-wide connection).
bool openTestStore(const QString &path);
// Deletes the store module again.
void closeTestStore();

// A second, independent connection to a store file, for checking what was stored.
class SecondConnection
{
public:
    explicit SecondConnection(const QString &path);
    ~SecondConnection();
    SecondConnection(const SecondConnection &) = delete;
    SecondConnection &operator=(const SecondConnection &) = delete;

    // The first column of the first row, or an invalid variant.
    QVariant scalar(const QString &sql, const QVariantList &binds = {}) const;
    // All rows, each as a list of column values.
    QList<QVariantList> rows(const QString &sql, const QVariantList &binds = {}) const;
    // Runs a statement; returns false and prints the error on failure.
    bool exec(const QString &sql, const QVariantList &binds = {}) const;
    QString lastError() const { return error; }
    // The connection itself, for a statement prepared once and run often.
    QSqlDatabase database() const;

private:
    QString name;
    mutable QString error;
};
