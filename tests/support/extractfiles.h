#pragma once
// Attachments for the extraction tests, made here: PDFs written object by
// object (or by QPdfWriter), zip containers written with minizip, texts in
// their encodings. Hostile ones included.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace extractfiles {

// A PDF of the given objects (object i + 1 is objects[i], object 1 the
// catalogue), with a correct cross-reference table.
QByteArray pdfOf(const QList<QByteArray> &objects);
// A one-page PDF with the text drawn by QPdfWriter (an embedded CID font
// with a ToUnicode table). Needs a QGuiApplication.
QByteArray pdfWithTextLayer(const QString &text);
// A one-page PDF showing the text in a CID font that is not embedded and
// has no ToUnicode table: the codes are GBK, mapped through the
// GBK-EUC-H CMap and the Adobe-GB1 collection of poppler-data.
QByteArray pdfWithoutToUnicode(const QString &text);
// A one-page PDF with the lines drawn one below the other, as a paragraph
// that wraps. Needs a QGuiApplication.
QByteArray pdfWithLines(const QStringList &lines, int pointSize = 12);
// A page tree of kidsPerLevel shared kids on each of levels levels: a
// million pages from a dozen objects.
QByteArray pdfWithSharedPageTree(int kidsPerLevel, int levels);
// A flat page tree of empty pages.
QByteArray pdfWithPages(int pages);
// One page whose content stream inflates to inflatedBytes of spaces (the
// checksum at its end is wrong: it is never reached).
QByteArray pdfWithDeflateBomb(qint64 inflatedBytes);

// A white page of lines of text in black, as a scanner or a camera would see
// it: pixelSize high characters, one line below the other. Needs a
// QGuiApplication.
QImage pageOf(const QStringList &lines, const QSize &size = QSize(2480, 1200), int pixelSize = 50);
// The page as a phone photo or a cheap scan: turned by a degree, noised,
// blurred, as a JPEG of quality 65.
QByteArray photographed(const QImage &page);
// A JPEG of the page upside down, whose EXIF orientation says how to turn
// it back.
QByteArray turnedWithOrientation(const QImage &page);
// A TIFF of the pages, one directory each, grey, Deflate-compressed, at 300
// dpi, written with libtiff. The pages marked turned are stored a quarter turn
// back, with the orientation (6) that turns them upright. A page of
// Format_Mono is stored at one bit a pixel.
QByteArray tiffOf(const QList<QImage> &pages, const QList<bool> &turned = {});
// The page as a lossy WebP of quality 80, written with libwebp.
QByteArray webpOf(const QImage &page);
// A PDF of the pages: each picture fills a page of its own (a scan, no
// text layer), each text a page with a text layer. Needs a QGuiApplication.
QByteArray scannedPdf(const QList<QImage> &scans, const QStringList &textPages = {});

// A zip archive of the given parts (deflated), written with minizip.
bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts);
// A zip archive whose one part is prefix, then filler repeated, then suffix:
// large parts without holding them in memory.
bool writeZipWithLargePart(const QString &path, const QString &part, const QByteArray &prefix,
                           const QByteArray &filler, qint64 repeats, const QByteArray &suffix);

// Minimal files of each office format with the text in their body.
QList<QPair<QString, QByteArray>> docxParts(const QString &text);
QList<QPair<QString, QByteArray>> xlsxParts(const QString &sharedText, const QString &inlineText);
QList<QPair<QString, QByteArray>> pptxParts(const QString &text);
QList<QPair<QString, QByteArray>> odfParts(const QString &mimeType, const QString &text);
// The same, with the body's paragraphs (<w:p>, <a:p>) given as XML.
QList<QPair<QString, QByteArray>> docxPartsOf(const QByteArray &paragraphs);
QList<QPair<QString, QByteArray>> pptxPartsOf(const QByteArray &paragraphs);

} // namespace extractfiles
