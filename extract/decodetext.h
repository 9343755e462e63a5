#pragma once
// Text files: a byte-order mark decides the encoding; else UTF-16 where
// NUL bytes (the high halves of ASCII characters) stand on one side only;
// else UTF-8 if the bytes are valid UTF-8; else GB18030 (which also reads
// GBK and GB2312).

#include <QByteArray>
#include <QString>

QString decodeText(const QByteArray &bytes);
// GB18030, with the four-byte sequences of the characters beyond the BMP
// (Chinese names' rarer characters, emoji) decoded by the standard's own
// arithmetic: Qt's codec without ICU (the Windows build) folds them into
// the BMP.
QString decodeGb18030(const QByteArray &bytes);
// An HTML page's text without its markup, scripts and style sheets, in the
// charset the page declares (else as decodeText reads it), without loading
// anything the page points to: no file, no URL, no device.
QString htmlText(const QByteArray &bytes);

// How deep the page's elements nest, counted from its tags alone (the
// elements that need no end tag, and those whose end tag may be left out,
// not counted): Qt's HTML reader slows with the depth.
int htmlNestingDepth(const QByteArray &bytes);
