// The module guijiqi-ocr: tesseract behind OcrEngine.

#include "ocrengine.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <QImage>
#include <QtGlobal>

#include <memory>

namespace {

class TesseractEngine : public OcrEngine
{
public:
    ~TesseractEngine() override
    {
        if (api)
            api->End();
    }

    bool load(const QByteArray &dataDir, const char *nullDevice) override
    {
        // Leptonica's complaints (its bitmap fonts want TIFF, where it has
        // none) would reach standard error, the reason's place.
        setMsgSeverity(L_SEVERITY_NONE);
        api = std::make_unique<tesseract::TessBaseAPI>();
        // So would the engine's own messages.
        api->SetVariable("debug_file", nullDevice);
        if (api->Init(dataDir.isEmpty() ? nullptr : dataDir.constData(), "chi_sim+eng", tesseract::OEM_LSTM_ONLY) != 0) {
            api.reset();
            return false;
        }
        api->SetPageSegMode(tesseract::PSM_AUTO);
        return true;
    }

    QString read(const QImage &page, int deadlineMs) override
    {
        const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
        api->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
        // What the page was made at, or what pictures usually are: the
        // engine guesses the size of the characters from it.
        const int dpi = page.dotsPerMeterX() > 0 ? qRound(page.dotsPerMeterX() * 0.0254) : 0;
        api->SetSourceResolution(dpi >= 70 && dpi <= 1200 ? dpi : 300);
        tesseract::ETEXT_DESC monitor;
        monitor.set_deadline_msecs(deadlineMs);
        QString text;
        if (api->Recognize(&monitor) == 0) {
            const std::unique_ptr<char[]> utf8(api->GetUTF8Text());
            if (utf8)
                text = QString::fromUtf8(utf8.get());
        }
        api->Clear();
        return text;
    }

private:
    std::unique_ptr<tesseract::TessBaseAPI> api;
};

} // namespace

extern "C" Q_DECL_EXPORT OcrEngine *guijiqiNewOcrEngine()
{
    return new TesseractEngine;
}
