#pragma once
// A PDF's text layer, through poppler's core and its text output device:
// nothing is rendered. Chinese fonts without a ToUnicode table are mapped
// through poppler-data's CMaps.

#include "helperoutcome.h"
#include "textsink.h"

#include <QByteArray>

HelperOutcome extractPdf(const QByteArray &bytes, TextSink &sink);
