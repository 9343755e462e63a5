#include "ocr.h"

#include "platform.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <QImage>
#include <QRegularExpression>

namespace {

// Chinese, Japanese and Korean characters and the full-width punctuation
// between them: what a reader writes without spaces.
const QString cjk = QStringLiteral("\\x{2E80}-\\x{2FDF}\\x{3000}-\\x{303F}\\x{3040}-\\x{30FF}\\x{3100}-\\x{31FF}"
                                   "\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}"
                                   "\\x{20000}-\\x{3FFFF}");

} // namespace

OcrReader::OcrReader() = default;
OcrReader::~OcrReader()
{
    if (api)
        api->End();
}

bool OcrReader::load(QString *why)
{
    // Leptonica's complaints (its bitmap fonts want TIFF, where it has none)
    // would reach standard error, the reason's place.
    setMsgSeverity(L_SEVERITY_NONE);
    api = std::make_unique<tesseract::TessBaseAPI>();
    // The engine's own messages would reach standard error, the reason's place.
    api->SetVariable("debug_file", nullDevice());
    const QByteArray dataDir = ocrDataDir().toLocal8Bit();
    if (api->Init(dataDir.isEmpty() ? nullptr : dataDir.constData(), "chi_sim+eng", tesseract::OEM_LSTM_ONLY) != 0) {
        api.reset();
        *why = QStringLiteral("the OCR models chi_sim and eng cannot be loaded");
        return false;
    }
    api->SetPageSegMode(tesseract::PSM_AUTO);
    return true;
}

QString OcrReader::read(const QImage &page, int deadlineMs)
{
    const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
    api->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    // What the page was made at, or what pictures usually are: the engine
    // guesses the size of the characters from it.
    const int dpi = page.dotsPerMeterX() > 0 ? qRound(page.dotsPerMeterX() * 0.0254) : 0;
    api->SetSourceResolution(dpi >= 70 && dpi <= 1200 ? dpi : 300);
    tesseract::ETEXT_DESC monitor;
    monitor.set_deadline_msecs(deadlineMs);
    QString text;
    if (api->Recognize(&monitor) == 0) {
        const std::unique_ptr<char[]> utf8(api->GetUTF8Text());
        if (utf8)
            text = joinCjkRuns(QString::fromUtf8(utf8.get()));
    }
    api->Clear();
    return text;
}

QString joinCjkRuns(const QString &ocrText)
{
    static const QRegularExpression between(QStringLiteral("(?<=[%1])[ \\t]+(?=[%1])").arg(cjk));
    QString text = ocrText;
    text.replace(between, QString());
    return text;
}
