// The embedded resources: the application style sheet and the contact
// picture on the instructions tab, as the program finds them at run time.

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QResource>
#include <QStyleOption>
#include <QtTest>

namespace {

const QString sheetPath = QStringLiteral(":/QSS/QSS/LanSe.qss");
const QString picturePath = QStringLiteral(":/IMAGES/IMAGES/qztweixin.jpg");

QByteArray readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The sheet without its /* */ comments; empty when a comment is not closed.
QByteArray withoutComments(const QByteArray &sheet)
{
    QByteArray out;
    int from = 0;
    for (;;) {
        const int start = sheet.indexOf("/*", from);
        if (start < 0)
            return out + sheet.mid(from);
        const int end = sheet.indexOf("*/", start + 2);
        if (end < 0)
            return {};
        out += sheet.mid(from, start - from) + ' ';
        from = end + 2;
    }
}

// Number of top-level { } blocks, or -1 when braces nest or do not pair up.
int ruleBlocks(const QByteArray &css)
{
    int blocks = 0, depth = 0;
    for (const char c : css) {
        if (c == '{') {
            if (depth++ != 0)
                return -1;
            ++blocks;
        } else if (c == '}' && --depth != 0) {
            return -1;
        }
    }
    return depth == 0 ? blocks : -1;
}

// Marker of the first start-of-frame segment (0xC0 baseline, 0xC2
// progressive, ...), or 0 when the JPEG has none before its scan.
int startOfFrame(const QByteArray &jpeg)
{
    const auto byte = [&](int i) { return static_cast<unsigned char>(jpeg.at(i)); };
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return 0;
    for (int i = 2; i + 4 <= jpeg.size();) {
        if (byte(i) != 0xFF)
            return 0;
        const int marker = byte(i + 1);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
        if (marker == 0xDA)
            return 0;
        i += 2 + (byte(i + 2) << 8 | byte(i + 3));
    }
    return 0;
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 4 && qAbs(a.green() - b.green()) <= 4 && qAbs(a.blue() - b.blue()) <= 4;
}

QtMessageHandler previousHandler = nullptr;
QStringList warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        warnings << message;
    previousHandler(type, context, message);
}

} // namespace

class ResourcesTest : public QObject
{
    Q_OBJECT
private slots:
    void styleSheetText();
    void styleSheetApplies();
    void captionsFit_data();
    void captionsFit();
    void contactPicture();
};

void ResourcesTest::styleSheetText()
{
    QCOMPARE(QResource(sheetPath).compressionAlgorithm(), QResource::ZlibCompression);
    const QByteArray sheet = readResource(sheetPath);
    QVERIFY(!sheet.isEmpty());

    // Start-up reads it as Latin-1 up to the first zero byte: it must be
    // plain printable ASCII, or characters would change or the tail vanish.
    for (int i = 0; i < sheet.size(); ++i) {
        const auto c = static_cast<unsigned char>(sheet.at(i));
        if (!(c == '\n' || c == '\r' || c == '\t' || (c >= 0x20 && c < 0x7F)))
            QFAIL(qPrintable(QStringLiteral("byte 0x%1 at offset %2").arg(c, 2, 16, QLatin1Char('0')).arg(i)));
    }

    const QByteArray css = withoutComments(sheet);
    QVERIFY2(!css.isEmpty(), "unterminated comment");
    // The sheet's 86 rules, and the empty tick box's.
    QCOMPARE(ruleBlocks(css), 87);

    // Nothing outside the resource collection: no url(...) and no image.
    const QByteArray lower = css.toLower();
    QVERIFY2(!lower.contains("url("), "the sheet refers to a file");
    QVERIFY2(!lower.contains("image"), "the sheet names an image");
}

void ResourcesTest::styleSheetApplies()
{
    previousHandler = qInstallMessageHandler(collectWarnings);
    qApp->setStyleSheet(QString::fromLatin1(readResource(sheetPath)));

    QWidget window;
    window.resize(200, 100);
    auto edit = new QLineEdit(&window);
    edit->setGeometry(20, 40, 160, 32);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.grab().toImage();
    qInstallMessageHandler(previousHandler);
    qApp->setStyleSheet(QString());

    // Qt reports a sheet it cannot parse only as a warning, then ignores it.
    QVERIFY2(warnings.filter(QStringLiteral("stylesheet"), Qt::CaseInsensitive).isEmpty(),
             qPrintable(warnings.join(QLatin1Char('\n'))));
    // The window gradient runs from rgb(217, 231, 247) down to
    // rgb(156, 193, 239); text inputs are white inside a sunken edge.
    QVERIFY2(near(shot.pixelColor(100, 0), QColor(217, 231, 247)), qPrintable(shot.pixelColor(100, 0).name()));
    QVERIFY2(near(shot.pixelColor(100, 99), QColor(156, 193, 239)), qPrintable(shot.pixelColor(100, 99).name()));
    QCOMPARE(shot.pixelColor(100, 40), QColor(136, 163, 205));
    QCOMPARE(shot.pixelColor(100, 56), QColor(Qt::white));
}

// The window places its widgets at fixed sizes: at the program's 14 point
// font the sheet's borders and paddings must leave room for the captions.
void ResourcesTest::captionsFit_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::newRow("small button") << "button" << QStringLiteral("添加附件") << QSize(95, 32);
    QTest::newRow("wide button") << "button" << QStringLiteral("修改形成日期") << QSize(140, 32);
    QTest::newRow("line edit") << "edit" << QStringLiteral("输入单个词汇片段模糊查询") << QSize(401, 32);
    QTest::newRow("date edit") << "date" << QStringLiteral("2100-12-31") << QSize(141, 32);
    QTest::newRow("check box") << "check" << QStringLiteral("使用附件文件最后修改日期") << QSize(271, 30);
}

void ResourcesTest::captionsFit()
{
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QSize, size);

    qApp->setStyleSheet(QString::fromLatin1(readResource(sheetPath)));
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 14));

    QWidget window;
    QWidget *widget = nullptr;
    QRect room;
    if (kind == QLatin1String("button")) {
        auto button = new QPushButton(caption, &window);
        button->resize(size);
        button->ensurePolished();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = caption;
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        widget = button;
    } else if (kind == QLatin1String("edit")) {
        auto edit = new QLineEdit(caption, &window);
        edit->resize(size);
        edit->ensurePolished();
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        widget = edit;
    } else if (kind == QLatin1String("date")) {
        auto date = new QDateEdit(QDate::fromString(caption, Qt::ISODate), &window);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->resize(size);
        date->ensurePolished();
        QStyleOptionSpinBox option;
        option.initFrom(date);
        option.subControls = QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        option.frame = true;
        room = date->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, date);
        widget = date;
    } else {
        auto check = new QCheckBox(caption, &window);
        check->resize(size);
        check->ensurePolished();
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = caption;
        room = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
        widget = check;
    }

    const QSize text = widget->fontMetrics().size(Qt::TextSingleLine, caption);
    qApp->setStyleSheet(QString());
    QApplication::setFont(QFont());
    QVERIFY2(room.width() >= text.width() && room.height() >= text.height(),
             qPrintable(QStringLiteral("text %1x%2 in %3x%4")
                            .arg(text.width()).arg(text.height()).arg(room.width()).arg(room.height())));
}

void ResourcesTest::contactPicture()
{
    QCOMPARE(QResource(picturePath).compressionAlgorithm(), QResource::NoCompression);
    const QByteArray bytes = readResource(picturePath);
    QCOMPARE(startOfFrame(bytes), 0xC0);   // baseline

    QImageReader reader(picturePath);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(430, 430));
    const QImage picture = reader.read();
    QVERIFY2(!picture.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(picture.size(), QSize(430, 430));
}

#include "testmain.h"
GUIJIQI_TEST_MAIN(ResourcesTest)
#include "tst_resources.moc"
