// Hostile and unusual input along the whole road of a document: filed on the
// import tab, found by the search, shown in the detail dialog and exported,
// with the store checked through a second connection at every step.

#include "testmain.h"
#include "documentstore.h"
#include "mainwindow.h"
#include "qshujumingxidlg.h"
#include "mainwindowfixture.h"
#include "sqlverify.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Documents already in the store, filed under keys 101 and 102 by another
// tool that left the key sequence at 0: the import files past them.
const QStringList otherTitles{QStringLiteral("plain note"), QStringLiteral("年度报告")};
const QStringList otherAbstracts{QStringLiteral("nothing here"), QStringLiteral("税务 2020")};

QString repeated(const QString &pattern, int length)
{
    QString text;
    while (text.size() < length)
        text += pattern;
    return text.left(length);
}

QString countText(int count)
{
    return QStringLiteral("查询结果共%1条 (双击看明细)").arg(count);
}

} // namespace

class HostileInputTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void roadOfOneDocument_data();
    void roadOfOneDocument();
    void statementTextHoldsNoUserText_data() { roadOfOneDocument_data(); }
    void statementTextHoldsNoUserText();

private:
    QSqlQueryModel *results() const
    {
        return qobject_cast<QSqlQueryModel *>(screen->grid()->model());
    }
    QStringList search(const QString &title, const QString &abstract);

    std::unique_ptr<MainWindowFixture> screen;
};

void HostileInputTest::init()
{
    screen = std::make_unique<MainWindowFixture>();
    QVERIFY(screen->folder.isValid());
    QVERIFY(QDir(screen->folder.path()).mkdir(QStringLiteral("in")));
    QVERIFY(QDir(screen->folder.path()).mkdir(QStringLiteral("out")));
    for (int i = 0; i < otherTitles.size(); ++i) {
        VERIFY_SQL(*screen, addDocument(101 + i, otherTitles.at(i), otherAbstracts.at(i), QStringLiteral("2020-01-01"),
                                        QStringLiteral("2020-01-01 08:00:00")));
        VERIFY_SQL(*screen, addAttachment(101 + i, QStringLiteral("other.txt"), QByteArray("other"), 5));
    }
    QVERIFY(screen->showWindow());
}

void HostileInputTest::cleanup()
{
    screen.reset();
}

// Runs the search with these fragments in the search fields; the titles found.
QStringList HostileInputTest::search(const QString &title, const QString &abstract)
{
    screen->search(title, abstract);
    QStringList titles;
    if (QSqlQueryModel *model = results())
        for (int row = 0; row < model->rowCount(); ++row)
            titles << model->index(row, TitleColumn).data().toString();
    return titles;
}

void HostileInputTest::roadOfOneDocument_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("abstract");
    QTest::addColumn<QString>("fragment");       // an abstract fragment to search by, no "+"
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("othersFound");   // other documents the title search finds too

    const QStringList none;
    QTest::newRow("single quotes") << QStringLiteral("O'Brien's 'notes'") << QStringLiteral("it's 'quoted'")
                                   << QStringLiteral("it's") << QStringLiteral("O'Brien's.txt") << none;
    QTest::newRow("double quotes") << QStringLiteral("the \"final\" draft") << QStringLiteral("he said \"yes\"")
                                   << QStringLiteral("\"yes\"") << QStringLiteral("draft.pdf") << none;
    QTest::newRow("statement") << QStringLiteral("'; DROP TABLE T1; --")
                               << QStringLiteral("x'); DELETE FROM T2; UPDATE SEQ_KB02 SET F1 = 0; --")
                               << QStringLiteral("'); DELETE FROM T2;") << QStringLiteral("'; DROP TABLE T2; --.pdf")
                               << none;
    // Wildcards act as LIKE has them: "%" matches any text, "_" any one character.
    QTest::newRow("percent") << QStringLiteral("%") << QStringLiteral("100% sure") << QStringLiteral("100%")
                             << QStringLiteral("100%.pdf") << otherTitles;
    QTest::newRow("underscore") << QStringLiteral("_") << QStringLiteral("snake_case_name")
                                << QStringLiteral("e_c") << QStringLiteral("_.txt") << otherTitles;
    QTest::newRow("backslashes") << QStringLiteral("C:\\docs\\new\\table") << QStringLiteral("\\\\server\\share\\%1 \\n")
                                 << QStringLiteral("\\share\\") << QStringLiteral("back\\slash.txt") << none;
    QTest::newRow("emoji") << QStringLiteral("📄✅ 报告") << QStringLiteral("done ✅👍🏽 ok") << QStringLiteral("✅👍🏽")
                           << QStringLiteral("📄✅.pdf") << none;
    QTest::newRow("right-to-left") << QStringLiteral("تقرير سنوي ٢٠٢٤") << QStringLiteral("דוח שנתי \u200fמסמך\u200e end")
                                   << QStringLiteral("שנתי \u200fמסמך") << QStringLiteral("تقرير مالي.pdf") << none;
    const QChar soh(0x01);
    QTest::newRow("control characters")
        << QStringLiteral("tab\there") + soh + QStringLiteral("ctl\u200bzw\u00a0nb\u202eRLO")
        << QStringLiteral("line1\r\nline2") + soh + QStringLiteral("\u200b\u2028end\u00a0\t")
        << QStringLiteral("line2") + soh + QStringLiteral("\u200b") << QStringLiteral("ctl.txt") << none;
    const QString longAbstract = repeated(QStringLiteral("摘要内容片断"), 1000) + QStringLiteral("独特片断")
                                 + repeated(QStringLiteral("摘要内容片断"), 1000);
    QTest::newRow("100 CJK characters") << repeated(QStringLiteral("归集文档测试标题"), 100) << longAbstract
                                        << QStringLiteral("内容独特片断摘要") << QStringLiteral("中文 文件名.pdf") << none;

    // File names: the title and abstract are plain.
    QTest::newRow("spaces in file name") << QStringLiteral("spaces") << QStringLiteral("spaces abstract")
                                         << QStringLiteral("abstract") << QStringLiteral("my  report final .txt") << none;
    QTest::newRow("several dots") << QStringLiteral("dots") << QStringLiteral("dots abstract")
                                  << QStringLiteral("abstract") << QStringLiteral("a.b.c.pdf") << none;
    QTest::newRow("leading dot") << QStringLiteral("hidden") << QStringLiteral("hidden abstract")
                                 << QStringLiteral("abstract") << QStringLiteral(".hidden.txt") << none;
    // 83 characters of three bytes, two of one and ".pdf": the 255 bytes a name may have.
    const QString longName = repeated(QStringLiteral("文"), 83) + QStringLiteral("xx.pdf");
    QVERIFY(longName.toUtf8().size() == 255);
    QTest::newRow("255-byte file name") << QStringLiteral("long name") << QStringLiteral("long name abstract")
                                        << QStringLiteral("abstract") << longName << none;
}

void HostileInputTest::roadOfOneDocument()
{
    QFETCH(QString, title);
    QFETCH(QString, abstract);
    QFETCH(QString, fragment);
    QFETCH(QString, fileName);
    QFETCH(QStringList, othersFound);
#ifdef Q_OS_WIN
    if (fileName.contains(QLatin1Char('\\')))
        QSKIP("a backslash separates folders on Windows: no file has this name");
#endif

    // 1. Import tab. Set, not typed: typing drops control characters. What
    // the widgets hold is what the user gave; the abstract's editor turns
    // "\r\n", U+2028 and no-break spaces into line breaks and spaces.
    const QString source = screen->folder.filePath(QStringLiteral("in/") + fileName);
    const QByteArray content = randomBytes(5000, qHash(fileName));
    QVERIFY(writeFile(source, content));
    auto *titleEdit = screen->widget<QLineEdit>("lineEdit_LuRuBiaoTi");
    auto *abstractEdit = screen->widget<QTextEdit>("textEdit_LuRuZhaiYao");
    titleEdit->setText(title);
    abstractEdit->setPlainText(abstract);
    QCOMPARE(titleEdit->text(), title);   // 100 characters fit, control characters stay
    const QString givenTitle = titleEdit->text().trimmed();
    const QString givenAbstract = abstractEdit->toPlainText();
    QVERIFY(!givenTitle.isEmpty());
    {
        ModalDriver driver;
        screen->window->addAttachmentFile(source);
        driver.then(ModalDriver::press(QMessageBox::Yes)).then(ModalDriver::press(QMessageBox::Ok));
        screen->widget<QPushButton>("pushButton_DaoRuShuJu")->click();
        VERIFY_MODALS(driver);
        QCOMPARE(driver.seen.size(), 2);
        QCOMPARE(driver.seen.at(1).text, QStringLiteral("导入完毕，下次即可查询到这个内容!"));
    }

    // 2. Stored exactly.
    const SecondConnection &db = screen->db;
    const QList<QVariantList> documents =
        db.rows(QStringLiteral("SELECT KB02, BIAOTI, ZHAIYAO FROM T1 WHERE KB02 NOT IN (101, 102)"));
    QCOMPARE(documents.size(), 1);
    const int key = documents.at(0).at(0).toInt();
    QCOMPARE(documents.at(0).at(1).toString(), givenTitle);
    QCOMPARE(documents.at(0).at(2).toString(), givenAbstract);
    const QList<QVariantList> attachments =
        db.rows(QStringLiteral("SELECT WENJIANMING, SHUJU, BYTESIZE, typeof(SHUJU) FROM T2 WHERE KB02 = ?"), {key});
    QCOMPARE(attachments.size(), 1);
    QCOMPARE(attachments.at(0).at(0).toString(), fileName);
    QCOMPARE(attachments.at(0).at(1).toByteArray(), content);
    QCOMPARE(attachments.at(0).at(2).toLongLong(), qint64(content.size()));
    QCOMPARE(attachments.at(0).at(3).toString(), QStringLiteral("blob"));

    // 3. Found by its title, and by title and abstract fragment together.
    QStringList expected = othersFound;
    expected << givenTitle;
    QStringList found = search(givenTitle, QString());
    QTRY_COMPARE(screen->widget<QLabel>("label_ChaXunJieGuo")->text(), countText(expected.size()));
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
    const QString statement = results()->query().lastQuery();
    QVERIFY2(givenTitle.size() < 2 || !statement.contains(givenTitle), qPrintable(statement));

    auto *fragmentEdit = screen->widget<QLineEdit>("lineEdit_ZhaiYao");
    fragmentEdit->setText(fragment);
    QCOMPARE(fragmentEdit->text(), fragment);
    QCOMPARE(search(givenTitle, fragment), QStringList{givenTitle});
    QTRY_COMPARE(screen->widget<QLabel>("label_ChaXunJieGuo")->text(), countText(1));

    // 4. Detail dialog from a double-click on the result row; the export
    // runs inside it through the real button and save dialog.
    // A backslash separates folders on Windows: the export proposes the last part.
    const QString exportedName = fileName == QLatin1String("back\\slash.txt") ? QStringLiteral("slash.txt") : fileName;
    const QString target = screen->folder.filePath(QStringLiteral("out/") + exportedName);
    QString shownTitle, shownAbstract, listedName, proposedName;
    ModalDriver driver;
    driver.then([&](QWidget *w) {
              auto *dialog = qobject_cast<QShuJuMingXiDlg *>(w);
              if (!dialog) {
                  w->close();
                  return;
              }
              shownTitle = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_BiaoTi"))->text();
              shownAbstract = dialog->findChild<QTextEdit *>(QStringLiteral("textEdit_ZhaiYao"))->toPlainText();
              auto *grid = dialog->findChild<QTableView *>(QStringLiteral("tableView_MingXi"));
              listedName = grid->model()->index(0, FileNameColumn).data().toString();
              grid->selectRow(0);
              QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_DaoChu")), Qt::LeftButton);
              QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_GuanBi")), Qt::LeftButton);
          })
        .then(ModalDriver::inspect(
            [&](QWidget *w) {
                if (auto *edit = w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    proposedName = edit->text();
            },
            ModalDriver::chooseFile(target)));
    QTableView *view = screen->grid();
    screen->widget<QTabWidget>("tabWidget")->setCurrentWidget(screen->widget<QWidget>("tab_JianSuo"));
    const QPoint cell = view->visualRect(results()->index(0, TitleColumn)).center();
    // As the platform delivers it: a click, then the second press as a double-click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    VERIFY_MODALS(driver);
    QCOMPARE(driver.seen.size(), 2);   // the dialog and the save dialog, no message
    QCOMPARE(driver.seen.at(0).className, QStringLiteral("QShuJuMingXiDlg"));
    QCOMPARE(shownTitle, givenTitle);
    QCOMPARE(shownAbstract, givenAbstract);
    QCOMPARE(listedName, fileName);
    QCOMPARE(proposedName, exportedName);

    // 5. Exported byte for byte under the chosen name, and opened.
    QCOMPARE(contentOf(target), content);
    QCOMPARE(QDir(screen->folder.filePath(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{exportedName});
    QCOMPARE(screen->openedFiles(), QList<QUrl>{QUrl::fromLocalFile(target)});

    // No user text ever ran as a statement: every table is there and holds
    // what it should, the other documents untouched.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                      "AND name IN ('T1', 'T2', 'SEQ_KB02')")).toInt(), 3);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T1")).toInt(), otherTitles.size() + 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T2")).toInt(), otherTitles.size() + 1);
    QCOMPARE(db.rows(QStringLiteral("SELECT F1 FROM SEQ_KB02")), (QList<QVariantList>{{key}}));
    const QList<QVariantList> others = db.rows(QStringLiteral("SELECT BIAOTI, ZHAIYAO FROM T1 WHERE KB02 IN (101, 102) ORDER BY KB02"));
    QCOMPARE(others, (QList<QVariantList>{{otherTitles.at(0), otherAbstracts.at(0)},
                                           {otherTitles.at(1), otherAbstracts.at(1)}}));
}

// The statement text of a search is the same whatever the fragments say:
// they reach it only as bound patterns.
void HostileInputTest::statementTextHoldsNoUserText()
{
    QFETCH(QString, title);
    QFETCH(QString, abstract);
    QFETCH(QString, fragment);

    const QString fragments = fragment + QLatin1Char('+') + abstract;
    const SearchConditions hostile = searchConditions(documentDateRangeSql(), title, fragments);
    QString harmless = QStringLiteral("x");
    for (int i = 0; i < fragments.count(QLatin1Char('+')); ++i)
        harmless += QStringLiteral("+x");
    QCOMPARE(hostile.sql, searchConditions(documentDateRangeSql(), QStringLiteral("x"), harmless).sql);

    QStringList given{title.trimmed()};
    for (const QString &part : fragments.trimmed().split(QLatin1Char('+')))
        given << part.trimmed();
    QCOMPARE(hostile.patterns.size(), given.size());
    for (int i = 0; i < given.size(); ++i) {
        QCOMPARE(hostile.patterns.at(i), QLatin1Char('%') + given.at(i) + QLatin1Char('%'));
        QVERIFY2(given.at(i).size() < 2 || !hostile.sql.contains(given.at(i)), qPrintable(hostile.sql));
    }
}

GUIJIQI_TEST_MAIN(HostileInputTest)
#include "tst_hostileinput.moc"
