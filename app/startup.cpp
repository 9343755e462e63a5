#include "startup.h"

#include "damageprompt.h"
#include "instanceguard.h"
#include "mainwindow.h"
#include "storehealth.h"
#include "tinicfgdatamodule.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QMessageBox>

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

void applyApplicationFont()
{
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 14));
}

void startStoreWatch(QWidget *window, const QString &storePath)
{
    QObject::connect(storeHealth(), &StoreHealth::damageFound, window,
                     [window](const QString &reason) { damagedStorePrompt(reason, window); });
    auto check = new StoreCheck(window);
    check->start(storePath);
}

int runProgram(QApplication &app, const QString &programDir)
{
    setPluginPaths(programDir);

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
        startStoreWatch(&window, QDir(programDir).filePath(QStringLiteral("shuju.db3")));
        result = app.exec();

        deleteStoreModule();
        guard.detach();
    }
    return result;
}
