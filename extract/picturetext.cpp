/*
 * Turns a picture into text page by page. Qt's reader is tried first and, on Windows, the other
 * codecs only when Qt cannot read the bytes; whichever accepts them goes through the same page
 * loop. Each page has its size checked, is decoded, then goes to OCR and on to the sink. One clock
 * and one page count limit the whole picture.
 */
#include "picturetext.h"

#include "helperlimits.h"
#include "ocr.h"
#ifdef Q_OS_WIN
#include "picturecodecs.h"
#endif

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>

#include <cmath>

namespace {

// The pages of a QImageReader, or of a PictureCodecReader, which has its calls.
template <typename Reader>
HelperOutcome readPages(Reader &reader, OcrReader *ocr, TextSink &sink)
{
    // Callers have tested canRead() already, so bytes that are no picture are reported as
    // unreadable even without OCR.
    if (!ocr)
        return {extractprotocol::ExitNeedsOcr, QStringLiteral("a picture, to be read by OCR")};

    QElapsedTimer clock;
    clock.start();
    // A reader may give 0 or less when it cannot count its images; one page is still tried.
    const int pages = qMax(1, reader.imageCount());
    int read = 0;
    for (; read < pages && read < helperlimits::maxOcrPages; ++read) {
        if (read > 0 && !reader.jumpToNextImage())
            break;
        // The size from the header, before a pixel is decoded. A large photo
        // is read smaller, which its characters survive.
        const QSize size = reader.size();
        // Widened before multiplying: 50000 x 50000 would overflow an int.
        const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
        if (pixels > helperlimits::maxPicturePixels)
            return HelperOutcome::limit(QStringLiteral("picture of %1 x %2 pixels, more than %3 megapixels")
                                            .arg(size.width()).arg(size.height())
                                            .arg(helperlimits::maxPicturePixels / 1000000));
        // Each side shrinks by the square root: a picture of four times the limit is halved both
        // ways. The empty size in the other branch clears what an earlier page set.
        if (pixels > helperlimits::maxOcrPixels)
            reader.setScaledSize(size * std::sqrt(double(helperlimits::maxOcrPixels) / double(pixels)));
        else
            reader.setScaledSize(QSize());
        const QImage image = reader.read();
        if (image.isNull()) {
            if (read == 0)
                return HelperOutcome::unreadable(QStringLiteral("picture cannot be decoded (%1)").arg(reader.errorString()));
            break;
        }
        // Taken after decoding, whose time counts too. A page dropped here is not counted in read,
        // hence read + 1 in the reason below.
        const int left = helperlimits::maxOcrMs - int(clock.elapsed());
        if (left <= 0)
            break;
        if (read > 0)
            sink.append("\n", 1);
        if (!sink.append(ocr->read(image, left)))
            return HelperOutcome::limit(QStringLiteral("more than %1 bytes of text").arg(helperlimits::maxTextBytes));
    }
    if (read < pages) {
        // What was read is kept; the limit says how far it went.
        const QString why = clock.elapsed() >= helperlimits::maxOcrMs
            ? QStringLiteral("OCR stopped after %1 s, at page %2 of %3").arg(helperlimits::maxOcrMs / 1000).arg(read + 1).arg(pages)
            : QStringLiteral("OCR of the first %1 of %2 pages").arg(read).arg(pages);
        // If time runs out before the first page is recognised, there is no text to keep: a limit,
        // not a partial result.
        return {read > 0 ? extractprotocol::ExitPartial : extractprotocol::ExitLimit, why};
    }
    return {extractprotocol::ExitText, QStringLiteral("ocr: %1 page(s)").arg(read)};
}

} // namespace

HelperOutcome extractPicture(const QByteArray &bytes, OcrReader *ocr, TextSink &sink)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // By what the bytes are, not by the suffix: a PNG named .jpg is common.
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (reader.canRead())
        return readPages(reader, ocr, sink);
#ifdef Q_OS_WIN
    PictureCodecReader codec(bytes);
    if (codec.canRead())
        return readPages(codec, ocr, sink);
    // The codec's own reason comes first when it has one; otherwise Qt's is given.
    if (!codec.errorString().isEmpty())
        return HelperOutcome::unreadable(QStringLiteral("not a picture that can be read (%1)").arg(codec.errorString()));
#endif
    return HelperOutcome::unreadable(QStringLiteral("not a picture that can be read (%1)").arg(reader.errorString()));
}
