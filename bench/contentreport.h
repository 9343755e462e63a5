#pragma once

// The content benchmark's measurements and its report,
// docs/benchmarks-content.md.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace bench {

struct ContentSample
{
    double ms = 0;
    QMap<QString, QString> fields;   // the run's BENCH fields
};

// One side of a scenario: its name in the series and one run of it.
struct ContentSide
{
    QString id;
    std::function<ContentSample()> run;
};

struct ContentSeries
{
    QString title;
    QVector<ContentSide> sides;
    QMap<QString, QVector<ContentSample>> samples;   // by side
    QMap<QString, QString> facts;

    QVector<double> values(const QString &side, const QString &field = QString()) const;
    double ms(const QString &side) const;
    double medianOf(const QString &side, const QString &field) const;
    double largestOf(const QString &side, const QString &field) const;
};

struct ContentRun
{
    QString started, startLoad, endLoad, sqlite3;
    int runs = 0;
    int documents = 0;
    double runSeconds = 0;
    bool storeUnchanged = true;          // the searches left the store file as it was
    QMap<QString, QString> store;        // the generated store's meta
    ContentSeries search, extraction, recording, import;
    // Xapian's side of the query shapes, by their fragments: and_ms,
    // and_hits, phrase_ms, phrase_hits; and how its index was made.
    QMap<QString, QMap<QString, QString>> xapian;
    QString xapianIndex, xapianVersion;
    // The store's part of the query shapes, by their fragments:
    // first_page_ms, count_ms, index_ms, index_rows (storequery).
    QMap<QString, QMap<QString, QString>> storeQuery;
    qint64 xapianBytes = 0;
};

void writeContentReport(const QString &path, const ContentRun &run);

} // namespace bench
