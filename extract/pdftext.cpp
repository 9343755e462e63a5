/*
 * Writes a PDF's text page by page into the sink and turns what happened into an exit code.
 * Poppler's text device feeds the sink through callbacks; a page that adds nothing but white space
 * is drawn in gray and handed to OCR, if there is a reader, so the text stays in page order. The
 * counters kept in the page loop decide the outcome afterwards, and the order of those checks
 * matters because several can hold at once.
 */
#include "pdftext.h"

#include "ocr.h"
#include "platform.h"

#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <splash/SplashBitmap.h>

#include <QElapsedTimer>
#include <QImage>

#include <cmath>
#include <memory>

namespace {

void collect(void *sink, const char *text, int length)
{
    // The callback cannot report a refused append to poppler; sinkFull() and the page loop ask the
    // sink itself.
    static_cast<TextSink *>(sink)->append(text, length);
}

// Asked by poppler while it interprets a page: stop once the text is full.
bool sinkFull(void *sink)
{
    return static_cast<TextSink *>(sink)->isFull();
}

void ignoreError(ErrorCategory, Goffset, const char *) { }

// Looks only at the bytes added since from; a page that added none counts as blank. Going byte by
// byte is sound in UTF-8, where no byte of a longer character equals an ASCII one.
bool onlySpace(const QByteArray &utf8, int from)
{
    for (int i = from; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f')
            return false;
    }
    return true;
}

// The page drawn in gray at the resolution OCR wants, less for a page so
// large that it would come out above the pixels a page is read at.
QString readByOcr(PDFDoc &doc, int page, SplashOutputDev &renderer, OcrReader &ocr, int deadlineMs)
{
    // The page's area in square inches, at 72 points an inch. A page of 20 by 20 inches has 400,
    // which at 300 dpi would be 36 million pixels; the root of 25000000 / 400 lowers it to 250
    // dpi, or 5000 by 5000.
    const double inches = doc.getPageCropWidth(page) / 72.0 * doc.getPageCropHeight(page) / 72.0;
    double dpi = helperlimits::ocrDpi;
    if (inches > 0 && inches * dpi * dpi > double(helperlimits::maxOcrPixels))
        dpi = std::sqrt(double(helperlimits::maxOcrPixels) / inches);
    doc.displayPage(&renderer, page, dpi, dpi, 0, false, true, false);
    SplashBitmap *bitmap = renderer.getBitmap();
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return QString();
    // The image borrows the bitmap's memory, so it must be read before the renderer draws another
    // page. The row size is passed because rows may be padded.
    QImage image(bitmap->getDataPtr(), bitmap->getWidth(), bitmap->getHeight(), bitmap->getRowSize(),
                 QImage::Format_Grayscale8);
    // Dots per metre: 300 dpi becomes 11811.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    return ocr.read(image, deadlineMs);
}

} // namespace

HelperOutcome extractPdf(const QByteArray &bytes, OcrReader *ocr, TextSink &sink)
{
    const QByteArray dataDir = popplerDataDir().toLocal8Bit();
    // Poppler reads this global while opening and interpreting a document, so it is set before
    // PDFDoc is built.
    globalParams = std::make_unique<GlobalParams>(dataDir.isEmpty() ? nullptr : dataDir.constData());
    globalParams->setTextEncoding("UTF-8");
    // The reason is the document's state, not poppler's running commentary.
    setErrorCallback(ignoreError);

    // The document owns the stream; the stream only borrows the bytes.
    PDFDoc doc(new MemStream(bytes.constData(), 0, bytes.size(), Object(objNull)));
    if (!doc.isOk()) {
        return HelperOutcome::unreadable(doc.getErrorCode() == errEncrypted
                ? QStringLiteral("encrypted PDF")
                : QStringLiteral("not a readable PDF (poppler error %1)").arg(doc.getErrorCode()));
    }
    const int pages = doc.getNumPages();
    if (pages <= 0)
        return HelperOutcome::unreadable(QStringLiteral("PDF without pages, or with more than it has objects"));
    if (pages > helperlimits::maxPdfPages)
        return HelperOutcome::limit(QStringLiteral("PDF of %1 pages, more than %2").arg(pages).arg(helperlimits::maxPdfPages));

    TextOutputDev device(collect, &sink, false, 0, false, false);
    if (!device.isOk())
        return HelperOutcome::unreadable(QStringLiteral("poppler's text output failed"));
    device.setTextPageBreaks(false);
    // Line ends as LF on every platform (poppler's default on Windows is
    // CR LF), which the joining of wrapped lines reads.
    device.setTextEOL(eolUnix);
    // The gray mode has one component a pixel, so the first alone makes the paper white.
    SplashColor paper;
    paper[0] = 0xff;
    std::unique_ptr<SplashOutputDev> renderer;
    if (ocr) {
        renderer = std::make_unique<SplashOutputDev>(splashModeMono8, 4, false, paper);
        renderer->startDoc(&doc);
    }
    // Runs across the whole loop, so time spent on text layers also comes off what OCR may use.
    QElapsedTimer clock;
    clock.start();
    int withoutText = 0;
    int readByOcrPages = 0;
    int ocrStoppedAt = 0;   // the page OCR did not reach, by its limit
    for (int page = 1; page <= pages && !sink.isFull(); ++page) {
        const int before = sink.utf8().size();
        doc.displayPage(&device, page, 72, 72, 0, true, false, false, sinkFull, &sink);
        if (onlySpace(sink.utf8(), before)) {
            ++withoutText;
            // Once OCR has stopped, the loop still goes on: later text layers are kept and blank
            // pages still counted for the reason given below.
            if (ocr && !ocrStoppedAt) {
                // One page may use all the time that is left: after 230000 ms, the next gets
                // 10000.
                const int left = helperlimits::maxOcrMs - int(clock.elapsed());
                if (readByOcrPages >= helperlimits::maxOcrPages || left <= 0)
                    ocrStoppedAt = page;
                else if (sink.append(readByOcr(doc, page, *renderer, *ocr, left)))
                    ++readByOcrPages;
            }
        }
        // Separates the pages, since poppler's own page breaks are off. Blank pages get one too,
        // so the final emptiness test has to trim.
        sink.append("\n", 1);
    }
    // Comes first because a full sink ends the loop early and leaves the counts incomplete. The
    // caller turns this limit into ExitPartial and keeps the text.
    if (sink.isFull())
        return HelperOutcome::limit(QStringLiteral("more than %1 bytes of text").arg(helperlimits::maxTextBytes));
    const bool empty = QString::fromUtf8(sink.utf8().constData(), sink.utf8().size()).trimmed().isEmpty();
    if (withoutText > 0 && !ocr)
        return {extractprotocol::ExitNeedsOcr, QStringLiteral("%1 of %2 pages without text, to be read by OCR").arg(withoutText).arg(pages)};
    // With 60 blank pages and time to spare, OCR stops at the 51st and the reason reads "first 50
    // pages without text, of 60".
    if (ocrStoppedAt) {
        const QString why = readByOcrPages >= helperlimits::maxOcrPages
            ? QStringLiteral("OCR of the first %1 pages without text, of %2").arg(readByOcrPages).arg(withoutText)
            : QStringLiteral("OCR stopped after %1 s, at page %2 of %3").arg(helperlimits::maxOcrMs / 1000).arg(ocrStoppedAt).arg(pages);
        return {empty ? extractprotocol::ExitLimit : extractprotocol::ExitPartial, why};
    }
    // Scanned or image-only pages with nothing read on them either.
    if (empty)
        return HelperOutcome::unreadable(ocr ? QStringLiteral("no text (%1 pages of pictures or nothing, none read by OCR)").arg(pages)
                                             : QStringLiteral("no text layer (%1 pages of pictures or nothing)").arg(pages));
    if (readByOcrPages > 0)
        return {extractprotocol::ExitText, QStringLiteral("ocr: %1 of %2 pages").arg(readByOcrPages).arg(pages)};
    return HelperOutcome::text();
}
