#pragma once
// The OCR engine as the helper sees it: tesseract in a module of its own
// (guijiqi-ocr beside the helper), loaded only when a page is to be read.
// Linked into the helper, tesseract and its libraries would be loaded by
// every run, most of which read text layers: it doubled their start-up.

#include <QString>

class QImage;

class OcrEngine
{
public:
    virtual ~OcrEngine() = default;
    // Loads the models from dataDir (empty: where the library was built to
    // look); false when they cannot be. The engine's messages go to
    // nullDevice.
    virtual bool load(const QByteArray &dataDir, const char *nullDevice) = 0;
    // The text of one page as the engine writes it, or empty. Stops at
    // deadlineMs of its own.
    virtual QString read(const QImage &page, int deadlineMs) = 0;
};

// What the module exports: a new engine, the caller's to delete.
#define GUIJIQI_OCR_ENTRY "guijiqiNewOcrEngine"
using NewOcrEngine = OcrEngine *(*)();
