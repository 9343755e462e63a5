/*
 * Resolves the engine's factory from a separate library at run time, hands it page images and
 * cleans up the text it returns. load() must have returned true before read(), which uses the
 * engine without checking for one.
 */
#include "ocr.h"

#include "ocrengine.h"
#include "platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLibrary>
#include <QRegularExpression>

namespace {

// Chinese, Japanese and Korean characters and the full-width punctuation
// between them: what a reader writes without spaces.
const QString cjk = QStringLiteral("\\x{2E80}-\\x{2FDF}\\x{3000}-\\x{303F}\\x{3040}-\\x{30FF}\\x{3100}-\\x{31FF}"
                                   "\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}"
                                   "\\x{20000}-\\x{3FFFF}");

} // namespace

// Defined here because unique_ptr needs the complete OcrEngine to delete it, and the header only
// declares that class.
OcrReader::OcrReader() = default;
OcrReader::~OcrReader() = default;

bool OcrReader::load(QString *why)
{
    // Beside the helper; never unloaded, so the engine may go last.
    QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("guijiqi-ocr")));
    const auto newEngine = reinterpret_cast<NewOcrEngine>(module.resolve(GUIJIQI_OCR_ENTRY));
    if (!newEngine) {
        *why = QStringLiteral("the OCR engine cannot be loaded: %1").arg(module.errorString());
        return false;
    }
    engine.reset(newEngine());
    if (!engine->load(ocrDataDir().toLocal8Bit(), nullDevice())) {
        // A failed load leaves no engine behind, so a set engine is one whose models are loaded.
        engine.reset();
        *why = QStringLiteral("the OCR models chi_sim and eng cannot be loaded");
        return false;
    }
    return true;
}

QString OcrReader::read(const QImage &page, int deadlineMs)
{
    return joinCjkRuns(engine->read(page, deadlineMs));
}

QString joinCjkRuns(const QString &ocrText)
{
    // The look-arounds match the neighbours without consuming them, so in "中 文 字" both spaces go
    // although 文 borders each. "中 A" keeps its space.
    static const QRegularExpression between(QStringLiteral("(?<=[%1])[ \\t]+(?=[%1])").arg(cjk));
    QString text = ocrText;
    text.replace(between, QString());
    return text;
}
