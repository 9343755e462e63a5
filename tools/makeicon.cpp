// Makes the program's icon from its own picture, the contact picture shown
// on the instructions tab:
//   makeicon <picture.jpg> <folder>
// writes <folder>/guijiqi-<size>.png for each size (the window's icon, from
// the resources) and <folder>/guijiqi.ico holding the same PNG frames (the
// executable's icon on Windows). Run by hand when the picture changes; the
// build uses the committed files.

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTextStream>

namespace {

const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 128, 256};

QByteArray pngOf(const QImage &picture, int size)
{
    const QImage scaled = picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(9);
    return writer.write(scaled) ? bytes : QByteArray();
}

// The ICO container: a directory of entries, each frame a whole PNG file,
// which Windows Vista and later read at every size.
QByteArray icoOf(const QList<QPair<int, QByteArray>> &frames)
{
    QByteArray ico;
    QDataStream out(&ico, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(frames.size());   // reserved, type icon, count
    quint32 offset = 6 + 16 * quint32(frames.size());
    for (const auto &[size, png] : frames) {
        out << quint8(size >= 256 ? 0 : size) << quint8(size >= 256 ? 0 : size)   // 0 stands for 256
            << quint8(0) << quint8(0)            // no palette, reserved
            << quint16(1) << quint16(32)         // planes, bits per pixel
            << quint32(png.size()) << offset;
        offset += quint32(png.size());
    }
    for (const auto &frame : frames)
        out.writeRawData(frame.second.constData(), frame.second.size());
    return ico;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: makeicon <picture.jpg> <folder>\n";
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        err << "cannot read " << argv[1] << '\n';
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    QList<QPair<int, QByteArray>> frames;
    for (const int size : sizes) {
        const QByteArray png = pngOf(picture, size);
        if (png.isEmpty() || !writeFile(folder.filePath(QStringLiteral("guijiqi-%1.png").arg(size)), png)) {
            err << "cannot write the " << size << " px frame\n";
            return 1;
        }
        frames << qMakePair(size, png);
    }
    if (!writeFile(folder.filePath(QStringLiteral("guijiqi.ico")), icoOf(frames))) {
        err << "cannot write guijiqi.ico\n";
        return 1;
    }
    return 0;
}
