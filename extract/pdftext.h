#pragma once
// A PDF's text layer, through poppler's core and its text output device;
// pages without text drawn by poppler's own renderer (Splash) and read by
// OCR, when a reader is given. Chinese fonts without a ToUnicode table are
// mapped through poppler-data's CMaps.

#include "helperoutcome.h"
#include "textsink.h"

#include <QByteArray>

class OcrReader;

// Without ocr, pages without text are counted and named by ExitNeedsOcr,
// the text layer of the others kept.
HelperOutcome extractPdf(const QByteArray &bytes, OcrReader *ocr, TextSink &sink);
