// A program that runs one extraction job and nothing else, to be killed by
// the test while the job's helper runs: extractcaller HELPER FILE TYPE.

#include "extractionjob.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4)
        return 2;
    ExtractionJob job;
    job.setHelperProgram(arguments.at(1));
    QObject::connect(&job, &ExtractionJob::finished, &app, [] { QCoreApplication::exit(1); });
    job.start(arguments.at(2), arguments.at(3));
    return app.exec();
}
