#pragma once
// Reads the words in pictures and scanned pages with tesseract: Simplified
// Chinese and English, from the models in the program folder (Windows) or
// the system's (Linux). One reader per helper run; each page is read whole.
// The engine is loaded from its module (ocrengine.h) by load().

#include <QString>

#include <memory>

class OcrEngine;
class QImage;

class OcrReader
{
public:
    OcrReader();
    ~OcrReader();

    // Loads the models; false, with why, when they cannot be.
    bool load(QString *why);
    // The text of one page, or empty. Stops at deadlineMs of its own.
    QString read(const QImage &page, int deadlineMs);

private:
    std::unique_ptr<OcrEngine> engine;
};

// The engine puts a space between every two Chinese characters it reads:
// without them a word is one run of characters, as a typed text has it.
// Spaces between Latin words and line ends stay.
QString joinCjkRuns(const QString &ocrText);
