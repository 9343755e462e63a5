#pragma once
// TIFF (every page) and WebP, which Qt for Windows has no reader of, decoded
// from the bytes in memory by libtiff and libwebp. Its calls are
// QImageReader's, so that extractPicture reads pages of either alike.
// Windows only: on Linux Qt's own plug-ins read both.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

struct tiff;
struct TiffMemoryFile;

class PictureCodecReader
{
public:
    explicit PictureCodecReader(const QByteArray &bytes);
    ~PictureCodecReader();
    PictureCodecReader(const PictureCodecReader &) = delete;
    PictureCodecReader &operator=(const PictureCodecReader &) = delete;

    // Whether the bytes are a TIFF or a WebP whose header was read.
    bool canRead() const { return tiffFile || webpSize.isValid(); }
    int imageCount() const;
    bool jumpToNextImage();
    // The current page's size from its header, before any turn.
    QSize size() const;
    void setScaledSize(const QSize &size) { scaledSize = size; }
    // The current page, scaled, then turned upright as its orientation
    // says; null when it cannot be decoded.
    QImage read();
    QString errorString() const { return error; }

private:
    QImage readTiffPage();
    QImage readWebp();
    QImage scaled(const QImage &image) const;

    const QByteArray bytes;
    std::unique_ptr<TiffMemoryFile> memory;
    tiff *tiffFile = nullptr;
    QSize webpSize;   // valid for a WebP
    QSize scaledSize;
    QString error;
};
