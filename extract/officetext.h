#pragma once
// The text of Office Open XML (DOCX, XLSX, PPTX) and OpenDocument (ODT, ODS,
// ODP) files: their XML parts, unpacked by minizip within the zip limits and
// read with QXmlStreamReader within the depth limit.

#include "helperoutcome.h"
#include "textsink.h"

#include <QByteArray>
#include <QString>

HelperOutcome extractOffice(const QString &type, const QByteArray &bytes, TextSink &sink);
