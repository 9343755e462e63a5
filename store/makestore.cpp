// Produces the empty document store that ships beside the program.
// An existing file is never replaced or altered.
#include "storefile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: makestore PATH\n";
        return 2;
    }
    const QString path = args.at(1);
    if (QFileInfo::exists(path))
        return 0;
    QString error;
    if (!createStoreFile(path, &error)) {
        err << "makestore: " << error << '\n';
        return 1;
    }
    return 0;
}
