#pragma once

#include "helperoutcome.h"
#include "textsink.h"

class OcrReader;

// The words of a picture (JPEG, PNG, BMP, GIF, TIFF with all of its pages,
// WebP: on Windows the last two through picturecodecs.h), turned upright as
// its EXIF orientation says, read by OCR. Without a reader, it only says that the picture waits for one.
HelperOutcome extractPicture(const QByteArray &bytes, OcrReader *ocr, TextSink &sink);
