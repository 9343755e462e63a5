#include "pdftext.h"

#include "platform.h"

#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <TextOutputDev.h>

#include <memory>

namespace {

void collect(void *sink, const char *text, int length)
{
    static_cast<TextSink *>(sink)->append(text, length);
}

// Asked by poppler while it interprets a page: stop once the text is full.
bool sinkFull(void *sink)
{
    return static_cast<TextSink *>(sink)->isFull();
}

void ignoreError(ErrorCategory, Goffset, const char *) { }

} // namespace

HelperOutcome extractPdf(const QByteArray &bytes, TextSink &sink)
{
    const QByteArray dataDir = popplerDataDir().toLocal8Bit();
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
    for (int page = 1; page <= pages && !sink.isFull(); ++page) {
        doc.displayPage(&device, page, 72, 72, 0, true, false, false, sinkFull, &sink);
        sink.append("\n", 1);
    }
    if (sink.isFull())
        return HelperOutcome::limit(QStringLiteral("more than %1 bytes of text").arg(helperlimits::maxTextBytes));
    // Scanned or image-only pages: nothing but the page ends.
    if (QString::fromUtf8(sink.utf8().constData(), sink.utf8().size()).trimmed().isEmpty())
        return HelperOutcome::unreadable(QStringLiteral("no text layer (%1 pages of pictures or nothing)").arg(pages));
    return HelperOutcome::text();
}
