// Renders the program's windows offscreen to PNG pictures for the
// documentation, with the program's own style sheet and font.
//
//   screenshots <output folder>
//
// Each picture is one function below; add a window by adding a function and
// a row to pictures().

#include "mainwindow.h"
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>

#include <functional>

namespace {

const QSize mainWindowSize(1024, 600);

// Shows the window, lets it lay itself out and paint, and grabs it.
QPixmap grabShown(QWidget &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 5000))
        return QPixmap();
    QApplication::processEvents();
    return window.grab();
}

QPixmap mainWindowTab(int index)
{
    MainWindow window;
    window.resize(mainWindowSize);
    window.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(index);
    return grabShown(window);
}

QPixmap mainWindowSearch() { return mainWindowTab(0); }
QPixmap mainWindowImport() { return mainWindowTab(1); }
QPixmap mainWindowInstructions() { return mainWindowTab(2); }

struct Picture
{
    const char *fileName;
    std::function<QPixmap()> render;
};

QList<Picture> pictures()
{
    return {
        {"mainwindow-search.png", mainWindowSearch},
        {"mainwindow-import.png", mainWindowImport},
        {"mainwindow-instructions.png", mainWindowInstructions},
    };
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: screenshots <output folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        err << "cannot create " << out.path() << '\n';
        return 1;
    }

    applyStyleSheet(app);
    applyApplicationFont();

    int failures = 0;
    for (const Picture &picture : pictures()) {
        const QString path = out.filePath(QString::fromLatin1(picture.fileName));
        const QPixmap pixmap = picture.render();
        if (pixmap.isNull() || !pixmap.save(path, "PNG")) {
            err << "failed: " << path << '\n';
            ++failures;
        } else {
            err << path << ' ' << pixmap.width() << 'x' << pixmap.height() << '\n';
        }
    }
    return failures ? 1 : 0;
}
