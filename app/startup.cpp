#include "startup.h"

#include "damageprompt.h"
#include "instanceguard.h"
#include "mainwindow.h"
#include "platform.h"
#include "storehealth.h"
#include "tinicfgdatamodule.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QTranslator>

void setPluginPaths(const QString &programDir)
{
    const QDir dir(programDir);
    QCoreApplication::setLibraryPaths({dir.absoluteFilePath(QStringLiteral("plugins4qt")), programDir});
}

void applyStyleSheet(QApplication &app)
{
    QFile sheet(QStringLiteral(":/QSS/QSS/LanSe.qss"));
    if (sheet.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = sheet.readAll();
        const int end = bytes.indexOf('\0');
        app.setStyleSheet(QString::fromLatin1(end < 0 ? bytes : bytes.left(end)));
    }
    sheet.close();
}

void installQtTranslation(QApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral(":/translations/qtbase_zh_CN.qm")))
        app.installTranslator(translator);
    else
        delete translator;
}

void setProgramIcon(QApplication &app)
{
    // The frames of the Windows executable's icon; each is read when a
    // size is first asked for.
    QIcon icon;
    for (const int size : {16, 20, 24, 32, 40, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/ICON/ICON/guijiqi-%1.png").arg(size), QSize(size, size));
    app.setWindowIcon(icon);
}

void enableHighDpiScaling()
{
    // At 125 to 200 % display scaling the window grows with its point-sized
    // fonts instead of clipping them.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    setScaleFactorRounding();
}

void applyApplicationFont()
{
    QApplication::setFont(programFont());
}

void startStoreWatch(QWidget *window)
{
    // Damage that no action has shown yet (the check's, a statement's that
    // its action did not report) gets the box once, over the window.
    QObject::connect(storeHealth(), &StoreHealth::damageFound, window, [window] {
        if (storeHealth()->needsReport())
            damagedStorePrompt(storeHealth()->takeReport(), window);
    });
    // Once for each rebuild of the text index that no box of an action told.
    QObject::connect(storeHealth(), &StoreHealth::indexRebuilt, window, [window](bool told) {
        if (!told)
            indexRebuiltPrompt(window);
    });
    storeModule()->startCheck();
}

int runProgram(QApplication &app, const QString &programDir)
{
    setPluginPaths(programDir);
    installQtTranslation(app);
    setProgramIcon(app);

    clearStaleSegment(instanceGuardKey());
    QSharedMemory guard(instanceGuardKey());
    if (!guard.create(1, QSharedMemory::ReadWrite)) {
        QMessageBox::about(nullptr, QApplication::tr("错误"), QApplication::tr("程序已经运行!"));
        return -1;
    }

    openStoreIn(programDir);
    applyStyleSheet(app);
    applyApplicationFont();

    int result;
    {
        MainWindow window;
        window.show();
        // The check runs while the window is already in use.
        startStoreWatch(&window);
        result = app.exec();

        deleteStoreModule();
        guard.detach();
    }
    return result;
}
