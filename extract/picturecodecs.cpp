#include "picturecodecs.h"

#include <QTransform>

#include <tiffio.h>
#include <webp/decode.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// The bytes as the file libtiff reads.
struct TiffMemoryFile
{
    const QByteArray *bytes;
    toff_t position = 0;
};

namespace {

// libtiff's messages go to standard error, which carries the helper's
// reason: the last error is kept for errorString() instead.
QString lastTiffError;

void keepTiffError(const char *module, const char *format, va_list args)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    lastTiffError = module ? QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(module), QString::fromLocal8Bit(message))
                           : QString::fromLocal8Bit(message);
}

void ignoreTiffWarning(const char *, const char *, va_list) {}

tsize_t readMemory(thandle_t handle, tdata_t data, tsize_t size)
{
    auto *file = static_cast<TiffMemoryFile *>(handle);
    const toff_t total = toff_t(file->bytes->size());
    const toff_t n = file->position >= total ? 0 : qMin(toff_t(size), total - file->position);
    std::memcpy(data, file->bytes->constData() + file->position, size_t(n));
    file->position += n;
    return tsize_t(n);
}

tsize_t writeNothing(thandle_t, tdata_t, tsize_t) { return 0; }

toff_t seekMemory(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<TiffMemoryFile *>(handle);
    const toff_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? toff_t(file->bytes->size()) : 0;
    file->position = base + offset;
    return file->position;
}

// The reader owns the TiffMemoryFile: libtiff does not close what it failed to open.
int closeNothing(thandle_t) { return 0; }

toff_t memorySize(thandle_t handle) { return toff_t(static_cast<TiffMemoryFile *>(handle)->bytes->size()); }

bool isTiff(const QByteArray &bytes)
{
    // Classic and BigTIFF, either byte order.
    return bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4))
        || bytes.startsWith(QByteArray("II+\0", 4)) || bytes.startsWith(QByteArray("MM\0+", 4));
}

// The turn that makes a page of the TIFF orientation tag upright, as Qt's
// own reader applies it: first the mirroring, then the quarter turn.
QImage upright(const QImage &image, int orientation)
{
    switch (orientation) {
    case ORIENTATION_TOPRIGHT: return image.mirrored(true, false);
    case ORIENTATION_BOTRIGHT: return image.transformed(QTransform().rotate(180));
    case ORIENTATION_BOTLEFT: return image.mirrored(false, true);
    case ORIENTATION_LEFTTOP: return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case ORIENTATION_RIGHTTOP: return image.transformed(QTransform().rotate(90));
    case ORIENTATION_RIGHTBOT: return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case ORIENTATION_LEFTBOT: return image.transformed(QTransform().rotate(270));
    default: return image;
    }
}

} // namespace

PictureCodecReader::PictureCodecReader(const QByteArray &bytes)
    : bytes(bytes)
{
    if (isTiff(bytes)) {
        TIFFSetErrorHandler(keepTiffError);
        TIFFSetWarningHandler(ignoreTiffWarning);
        memory.reset(new TiffMemoryFile{&this->bytes});
        tiffFile = TIFFClientOpen("picture", "r", memory.get(), readMemory, writeNothing, seekMemory, closeNothing,
                                  memorySize, nullptr, nullptr);
        if (!tiffFile)
            error = lastTiffError;
    } else if (bytes.size() > 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
        int width = 0;
        int height = 0;
        if (WebPGetInfo(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), &width, &height))
            webpSize = QSize(width, height);
        else
            error = QStringLiteral("WebP header cannot be read");
    }
}

PictureCodecReader::~PictureCodecReader()
{
    if (tiffFile)
        TIFFClose(tiffFile);
}

int PictureCodecReader::imageCount() const
{
    return tiffFile ? int(TIFFNumberOfDirectories(tiffFile)) : canRead() ? 1 : 0;
}

bool PictureCodecReader::jumpToNextImage()
{
    return tiffFile && TIFFReadDirectory(tiffFile);
}

QSize PictureCodecReader::size() const
{
    if (!tiffFile)
        return webpSize;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!TIFFGetField(tiffFile, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiffFile, TIFFTAG_IMAGELENGTH, &height)
        || width > uint32_t(INT_MAX) || height > uint32_t(INT_MAX))
        return QSize();
    return QSize(int(width), int(height));
}

QImage PictureCodecReader::read()
{
    const QImage image = tiffFile ? readTiffPage() : webpSize.isValid() ? readWebp() : QImage();
    if (image.isNull() && error.isEmpty())
        error = QStringLiteral("out of memory for the picture");
    return image;
}

QImage PictureCodecReader::scaled(const QImage &image) const
{
    return scaledSize.isValid() && !image.isNull()
        ? image.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        : image;
}

QImage PictureCodecReader::readWebp()
{
    QImage image(webpSize, QImage::Format_RGB888);
    if (image.isNull())
        return QImage();
    if (!WebPDecodeRGBInto(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), image.bits(),
                           size_t(image.sizeInBytes()), image.bytesPerLine())) {
        // Among others an animation, which only libwebp's demuxer reads.
        error = QStringLiteral("WebP cannot be decoded");
        return QImage();
    }
    return scaled(image);
}

QImage PictureCodecReader::readTiffPage()
{
    const QSize stored = size();
    if (stored.isEmpty()) {
        error = QStringLiteral("TIFF page without a size");
        return QImage();
    }
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiffFile, TIFFTAG_ORIENTATION, &orientation);
    if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT)
        orientation = ORIENTATION_TOPLEFT;
    // Four bytes a pixel, R G B A in memory. Asked for in the page's own
    // orientation, libtiff hands the rows as stored, which upright() turns
    // (libtiff itself only flips, it cannot swap rows and columns).
    QImage page(stored, QImage::Format_RGBA8888);
    if (page.isNull())
        return QImage();
    lastTiffError.clear();
    if (!TIFFReadRGBAImageOriented(tiffFile, uint32_t(stored.width()), uint32_t(stored.height()),
                                   reinterpret_cast<uint32_t *>(page.bits()), orientation, 1)) {
        error = lastTiffError.isEmpty() ? QStringLiteral("TIFF page cannot be decoded") : lastTiffError;
        return QImage();
    }
    // The resolution the page was scanned at, which OCR reads the size of
    // the characters by (scaling keeps it, as Qt's own reader does).
    float x = 0;
    float y = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiffFile, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tiffFile, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tiffFile, TIFFTAG_YRESOLUTION, &y)
        && x > 0 && y > 0 && (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER)) {
        const double perMeter = unit == RESUNIT_INCH ? 100 / 2.54 : 100;
        page.setDotsPerMeterX(qRound(x * perMeter));
        page.setDotsPerMeterY(qRound(y * perMeter));
    }
    return upright(scaled(page), orientation);
}
