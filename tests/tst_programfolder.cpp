// The program folder as built and installed: the store opened through the
// folder's own SQLite driver, a kept store, the resources in the executable.

#include "testfolder.h"
#include "sqlverify.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Feeds the open file through SHA-256 and returns the 32 raw bytes, or an empty array when the
// file cannot be opened. Two digests show whether a store kept its bytes.
QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// A copy of the built program folder with a fresh store.
bool makeProgramCopy(const QString &dir, bool withSqlDriver)
{
    if (!copyTree(QStringLiteral(PROGRAM_DIR), dir))
        return false;
    // MAKESTORE leaves an existing store as it is, so a copied one has to go before the run below
    // can make a fresh one.
    QFile::remove(dir + QStringLiteral("/shuju.db3"));
    if (!withSqlDriver && !QDir(dir + QStringLiteral("/plugins4qt/sqldrivers")).removeRecursively())
        return false;
    return QProcess::execute(QStringLiteral(MAKESTORE), {dir + QStringLiteral("/shuju.db3")}) == 0;
}

// A fresh store gives 0 and the running program brings the count to 1, so the number tells from
// outside whether the program got into its store.
int aa10a1Tables(const QString &dbPath)
{
    SecondConnection db(dbPath);
    return db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'AA10A1'")).toInt();
}

// Starts the program offscreen.
void startProgram(QProcess &program, const QString &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The test's own TMPDIR: a later start clears the guard that a killed one left.
    env.insert(QStringLiteral("TMPDIR"), QDir::tempPath());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // start returns before the program is up, so callers use waitForStarted. The environment has
    // to be set before this call, since a running process does not see later changes.
    program.start(dir + QStringLiteral("/" PROGRAM_EXE), QStringList());
}

} // namespace

class ProgramFolderTest : public QObject
{
    Q_OBJECT
private slots:
    void programOpensItsStoreThroughItsOwnPlugins();
    void withoutItsDriverCopyTheProgramCannotOpenTheStore();
    void buildAndInstallKeepAnExistingStore();
    void executableCarriesItsResources();
    void guideIsTheReadmesOnOnePage();
};

void ProgramFolderTest::programOpensItsStoreThroughItsOwnPlugins()
{
    TestFolder folder(false);
    const QString dir = folder.filePath(QStringLiteral("filer"));
    QVERIFY(makeProgramCopy(dir, true));
    QCOMPARE(aa10a1Tables(dir + QStringLiteral("/shuju.db3")), 0);

    QProcess program;
    startProgram(program, dir);
    QVERIFY(program.waitForStarted(10000));
    // The table appears some time after the start, so the count is polled for up to 20 seconds
    // instead of being read once.
    QTRY_COMPARE_WITH_TIMEOUT(aa10a1Tables(dir + QStringLiteral("/shuju.db3")), 1, 20000);
    QCOMPARE(program.state(), QProcess::Running);
    // Waiting after the kill lets the process end before its folder goes: locals are destroyed in
    // reverse order, program first, then folder.
    program.kill();
    program.waitForFinished(10000);
}

void ProgramFolderTest::withoutItsDriverCopyTheProgramCannotOpenTheStore()
{
    TestFolder folder(false);
    const QString dir = folder.filePath(QStringLiteral("filer"));
    QVERIFY(makeProgramCopy(dir, false));

    QProcess program;
    startProgram(program, dir);
    QVERIFY(program.waitForStarted(10000));
    // Qt's own plug-in folder has the driver; the program must not look there.
    QTest::qWait(3000);
    // A program that had quit would leave the count at 0 too, so it must still be running for the
    // 0 to mean anything.
    QCOMPARE(program.state(), QProcess::Running);
    QCOMPARE(aa10a1Tables(dir + QStringLiteral("/shuju.db3")), 0);
    program.kill();
    program.waitForFinished(10000);
}

void ProgramFolderTest::buildAndInstallKeepAnExistingStore()
{
#ifdef Q_OS_WIN
    QSKIP("installing runs the build machine's cmake; build-windows.sh checks the Windows folder");
#endif
    TestFolder folder(false);
    const QString prefix = folder.filePath(QStringLiteral("installed"));
    // Installs the build into the prefix and gives cmake's exit code. QProcess reports a negative
    // number if cmake cannot start or crashes, so comparing with 0 covers that too.
    const auto install = [&] {
        return QProcess::execute(QStringLiteral("cmake"),
                                 {QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"), prefix});
    };
    QCOMPARE(install(), 0);
    for (const char *name : {"guijiqi", "shuju.db3", "plugins4qt/sqldrivers", "plugins4qt/imageformats"})
        QVERIFY2(QFileInfo::exists(prefix + QLatin1Char('/') + QLatin1String(name)), name);
    // The existence check above would pass on an empty folder, so each plug-in folder must also
    // hold a file.
    QVERIFY(!QDir(prefix + QStringLiteral("/plugins4qt/sqldrivers")).entryList(QDir::Files).isEmpty());
    QVERIFY(!QDir(prefix + QStringLiteral("/plugins4qt/imageformats")).entryList(QDir::Files).isEmpty());

    const QString db = prefix + QStringLiteral("/shuju.db3");
    {
        // The inner scope ends this connection before the digest is taken, so the changed row
        // belongs to the bytes compared later.
        SecondConnection connection(db);
        QCOMPARE(connection.scalar(QStringLiteral("PRAGMA auto_vacuum")).toInt(), 1);
        QVERIFY(connection.scalar(QStringLiteral("PRAGMA page_size")).toInt() >= 8192);
        QCOMPARE(connection.scalar(QStringLiteral("SELECT F1 FROM SEQ_KB02")).toInt(), 0);
        // The value 7 marks the store as used: a newly made one holds 0 here, so replacing the
        // file would change the digest.
        VERIFY_SQL(connection, exec(QStringLiteral("UPDATE SEQ_KB02 SET F1 = 7")));
    }
    const QByteArray before = digest(db);
    QCOMPARE(install(), 0);
    QCOMPARE(QProcess::execute(QStringLiteral(MAKESTORE), {db}), 0);   // what the build runs
    QCOMPARE(digest(db), before);
}

void ProgramFolderTest::executableCarriesItsResources()
{
    // The contact picture is stored uncompressed, so its bytes stand in the executable.
    QFile picture(QStringLiteral(SOURCE_DIR "/app/IMAGES/qztweixin.jpg"));
    QFile program(QStringLiteral(PROGRAM_DIR "/" PROGRAM_EXE));
    // An empty byte array is contained in any other, so an unopened picture would let the search
    // below succeed.
    QVERIFY(picture.open(QIODevice::ReadOnly));
    QVERIFY(program.open(QIODevice::ReadOnly));
    QVERIFY(program.readAll().contains(picture.readAll()));
}

// The user's guide beside the program: the README's guide, every heading
// of it, with its pictures inside the one page (a user may copy it alone).
void ProgramFolderTest::guideIsTheReadmesOnOnePage()
{
    QFile readme(QStringLiteral(SOURCE_DIR "/README.md"));
    QFile guide(QStringLiteral(PROGRAM_DIR "/使用指南.html"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    QVERIFY2(guide.open(QIODevice::ReadOnly), qPrintable(guide.fileName()));
    const QString source = QString::fromUtf8(readme.readAll());
    const QString page = QString::fromUtf8(guide.readAll());

    const int start = source.indexOf(QStringLiteral("<!-- guide:"));
    const int end = source.indexOf(QStringLiteral("<!-- guide: end -->"));
    // The end marker starts with the same characters as the start marker. If it stood alone, both
    // searches would give one position, and end > start rejects that.
    QVERIFY(start >= 0 && end > start);
    const QString text = source.mid(start, end - start);
    const auto captured = [](const QString &pattern, const QString &subject) {
        QStringList found;
        auto it = QRegularExpression(pattern, QRegularExpression::MultilineOption).globalMatch(subject);
        while (it.hasNext())
            found << it.next().captured(1);
        return found;
    };
    // Takes headings of two or three hash signs without the signs: "## Foo" gives "Foo", while "#
    // Foo" is passed over.
    const QStringList headings = captured(QStringLiteral("^#{2,3} (.+)$"), text);
    QVERIFY(headings.size() >= 5);
    for (const QString &heading : headings)
        QVERIFY2(page.contains(QLatin1Char('>') + heading + QLatin1String("</h")), qPrintable(heading));

    const QStringList sources = captured(QStringLiteral("src=\"([^\"]*)\""), page);
    QVERIFY(!sources.isEmpty());
    // Each Markdown picture begins with "![", so the counts agree when no picture of the guide was
    // dropped or added.
    QCOMPARE(sources.size(), text.count(QStringLiteral("![")));
    // A failure prints the first 80 characters, because an embedded picture can be very long.
    for (const QString &src : sources)
        QVERIFY2(src.startsWith(QLatin1String("data:image/png;base64,")), qPrintable(src.left(80)));
}

// The program under test is a separate process, so this test gets by with a QCoreApplication.
QTEST_GUILESS_MAIN(ProgramFolderTest)
#include "tst_programfolder.moc"
