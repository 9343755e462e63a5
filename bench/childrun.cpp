#include "childrun.h"

#include "startup.h"
#include "tinicfgdatamodule.h"

#include <QApplication>

namespace bench {

void report(const QStringList &fields)
{
    std::printf("BENCH %s\n", fields.join(QLatin1Char(' ')).toUtf8().constData());
    std::fflush(stdout);
}

int fail(const QString &why)
{
    std::fprintf(stderr, "%s\n", why.toUtf8().constData());
    return 2;
}

QString ms(double value)
{
    return QString::number(value, 'f', 3);
}

bool ShownWindow::prepare(const QString &folder, QApplication &app)
{
    openStoreIn(folder);
    applyStyleSheet(app);
    applyApplicationFont();
    return true;
}

ShownWindow::~ShownWindow()
{
    deleteStoreModule();
}

int childMain(int argc, char **argv)
{
    static const struct
    {
        const char *name;
        int (*run)(QApplication &, const QStringList &);
    } runs[] = {
        {"import", runImport}, {"search", runSearch}, {"firstpage", runFirstPage},
        {"detail", runDetail}, {"startup", runStartup},
    };
    QApplication app(argc, argv);
    armWatchdog(120000);
    QStringList args = app.arguments().mid(1);
    const QString scenario = args.takeFirst();
    for (const auto &r : runs) {
        if (scenario == QLatin1String(r.name))
            return r.run(app, args);
    }
    return fail(QStringLiteral("unknown scenario ") + scenario);
}

} // namespace bench
