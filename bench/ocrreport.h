#pragma once

// The OCR benchmark's figures and their report, docs/benchmarks-ocr.md.

#include "ocrcorpus.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <tuple>

namespace bench {

struct SpeedRow
{
    QString title;
    int pages = 1;
    double helperMs = 0;      // medians
    double tesseractMs = 0;
};

struct BacklogRow
{
    int pdfs = 0;
    int pagesEach = 0;
    qint64 bytes = 0;
    int helpers = 0;                // how many the window runs at once
    double windowMs = 0;            // medians: the window's indexer
    double parallelMs = 0;          // pdftotext under xargs -P jobs
    double serialMs = 0;            // pdftotext under xargs -P 1
    double asManyMs = 0;            // pdftotext under xargs -P helpers
    double helpersMs = 0;           // the helper alone under xargs -P helpers
    double helperSerialMs = 0;      // the helper alone under xargs -P 1
};

struct AccuracyKey
{
    bool degraded = false;
    bool mixed = false;       // Chinese with Latin words and numbers
    bool command = false;     // the tesseract command, not the helper
    bool operator<(const AccuracyKey &o) const
    {
        return std::tie(degraded, mixed, command) < std::tie(o.degraded, o.mixed, o.command);
    }
};

struct AccuracyCell
{
    int pages = 0;
    Accuracy sum;
    QMap<QString, int> substitutions;   // the helper's only
};

struct OcrResult
{
    QList<SpeedRow> speed;
    std::optional<BacklogRow> backlog;
    QMap<AccuracyKey, AccuracyCell> accuracy;
    QSet<QString> fonts;
    // The helper's figures by font: clean, degraded.
    QMap<QString, QPair<Accuracy, Accuracy>> byFont;
    QString notesPath;   // appended to the report when given
    int jobs = 0;
    int runs = 0;
    QString startLoad, endLoad, tesseractVersion, pdftotextVersion;
    double runSeconds = 0;
};

// The figures as plain lines, for the terminal.
QString ocrSummary(const OcrResult &result);
void writeOcrReport(const QString &path, const OcrResult &result);

} // namespace bench
