#pragma once
// Text files: a byte-order mark decides the encoding, else UTF-8 if the bytes
// are valid UTF-8, else GB18030 (which also reads GBK and GB2312).

#include <QByteArray>
#include <QString>

QString decodeText(const QByteArray &bytes);
// An HTML page's text without its markup, scripts and style sheets.
QString htmlText(const QByteArray &bytes);
