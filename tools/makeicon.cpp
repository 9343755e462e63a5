// Draws the program's icon: a document folder in the style sheet's blue
// (app/QSS/LanSe.qss) with a sheet of paper peeking out and the character
// 归 on its front, drawn as strokes, not with a font, so that every machine
// draws the same pixels:
//   makeicon <folder>
// writes <folder>/guijiqi-<size>.png for each size (the window's icon, from
// the resources) and <folder>/guijiqi.ico holding the same PNG frames (the
// executable's icon on Windows). Run by hand when the drawing changes; the
// build uses the committed files.
//
// Each size has geometry of its own in whole pixels: the small frames are
// drawn without antialiasing, so that every edge and stroke is a sharp row
// or column of pixels.

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace {

const QColor outline(59, 90, 130);      // the sheet's text colour
const QColor edge(136, 163, 205);       // the sheet's borders
const QColor inkColour(28, 56, 104);    // the character: darker still, for contrast
const QColor paperColour(Qt::white);

// The character's strokes, in pixels: 归 is a short vertical and a longer
// stroke that sweeps down to the left, then 彐, three horizontals (the
// middle one shorter) on a vertical at the right.
struct Strokes
{
    int width;      // of every stroke
    int leftGap;    // between the two strokes on the left
    int partGap;    // between the left part and 彐
    int rightWidth; // of 彐
    int barGap;     // between the horizontals of 彐
};

// One frame's geometry; rectangles as x, y, width, height.
struct Layout
{
    int size;
    int line;       // the folder's outline
    int radius;     // of its corners; 0 draws them square
    QRect tab, back, paper, front;
    Strokes strokes;
    bool smooth;    // antialiased: the sweep as a curve
};

const Layout layouts[] = {
    {16, 1, 0, {0, 1, 7, 3}, {0, 2, 16, 14}, {3, 3, 10, 4}, {0, 5, 16, 11}, {1, 1, 2, 5, 2}, false},
    {20, 1, 0, {0, 1, 9, 3}, {0, 2, 20, 17}, {3, 3, 14, 4}, {0, 5, 20, 14}, {2, 1, 2, 7, 2}, false},
    {24, 1, 1, {0, 2, 10, 4}, {0, 4, 24, 18}, {7, 0, 14, 10}, {0, 8, 24, 14}, {2, 1, 2, 8, 2}, false},
    {32, 1, 2, {1, 3, 13, 5}, {1, 5, 30, 25}, {9, 1, 20, 12}, {1, 11, 30, 19}, {3, 2, 3, 11, 3}, false},
    {40, 1, 2, {1, 4, 16, 6}, {1, 7, 38, 30}, {11, 1, 25, 15}, {1, 14, 38, 23}, {3, 3, 4, 13, 4}, true},
    {48, 1, 3, {2, 5, 19, 7}, {2, 8, 44, 35}, {13, 2, 31, 17}, {2, 17, 44, 26}, {4, 3, 5, 16, 4}, true},
    {64, 2, 4, {2, 6, 26, 9}, {2, 10, 60, 46}, {18, 2, 40, 22}, {2, 21, 60, 37}, {5, 4, 6, 20, 6}, true},
};

// 128 and 256 px: the 64 px drawing, every length doubled or quadrupled.
Layout scaled(const Layout &l, int factor)
{
    const auto times = [factor](const QRect &r) {
        return QRect(r.x() * factor, r.y() * factor, r.width() * factor, r.height() * factor);
    };
    const Strokes &s = l.strokes;
    return {l.size * factor, l.line * factor, l.radius * factor,
            times(l.tab), times(l.back), times(l.paper), times(l.front),
            {s.width * factor, s.leftGap * factor, s.partGap * factor, s.rightWidth * factor, s.barGap * factor},
            l.smooth};
}

Layout layoutFor(int size)
{
    for (const Layout &l : layouts) {
        if (l.size == size)
            return l;
    }
    return scaled(layouts[std::size(layouts) - 1], size / 64);
}

QPainterPath box(const QRect &r, int radius)
{
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(r, radius, radius);
    else
        path.addRect(r);
    return path;
}

// The style sheet's window gradient, top to bottom of r.
QLinearGradient sheetGradient(const QRect &r)
{
    QLinearGradient g(0, r.top(), 0, r.bottom() + 1);
    g.setColorAt(0, QColor(217, 231, 247));
    g.setColorAt(0.4, QColor(194, 216, 242));
    g.setColorAt(1, QColor(156, 193, 239));
    return g;
}

// A shape with an outline of l.line pixels: the outline colour over the
// whole shape, the fill over the shape shrunk by the outline.
void outlined(QPainter &p, const QPainterPath &outer, const QPainterPath &inner, const QBrush &fill)
{
    p.fillPath(outer, outline);
    p.fillPath(inner, fill);
}

void drawFolderBack(QPainter &p, const Layout &l)
{
    const int in = l.line;
    const int innerRadius = qMax(0, l.radius - in);
    const QPainterPath outer = box(l.tab, l.radius).united(box(l.back, l.radius));
    const QPainterPath inner = box(l.tab.adjusted(in, in, -in, 0), innerRadius)
                                   .united(box(l.back.adjusted(in, in, -in, -in), innerRadius));
    QLinearGradient g(0, l.tab.top(), 0, l.front.top());
    g.setColorAt(0, QColor(156, 193, 239));
    g.setColorAt(1, edge);
    outlined(p, outer, inner, g);
}

// The sheet. Where it stands out above the folder it has the folder's
// outline, and from the 32 px frame on lines of text.
void drawPaper(QPainter &p, const Layout &l)
{
    const QRect &r = l.paper;
    if (r.top() >= l.back.top()) {   // only between the folder's back and front
        p.fillRect(r, paperColour);
        return;
    }
    const int in = l.line;
    p.fillRect(r, outline);
    p.fillRect(r.adjusted(in, in, -in, 0), paperColour);
    const int step = qMax(3, l.size / 10);
    for (int y = r.top() + step; y + in <= l.front.top() - in; y += step)
        p.fillRect(QRect(r.left() + step, y, r.width() - 2 * step, in), edge);
}

void drawFolderFront(QPainter &p, const Layout &l)
{
    const int in = l.line;
    const QRect &r = l.front;
    outlined(p, box(r, l.radius), box(r.adjusted(in, in, -in, -in), qMax(0, l.radius - in)), sheetGradient(r));
    if (l.size >= 32)   // a light upper edge, as the sheet's raised widgets have
        p.fillRect(QRect(r.left() + in + l.radius, r.top() + in, r.width() - 2 * (in + l.radius), in), Qt::white);
}

// 归 centred on the folder's front.
void drawCharacter(QPainter &p, const Layout &l)
{
    const Strokes &s = l.strokes;
    const int w = s.width;
    const int width = 2 * w + s.leftGap + s.partGap + s.rightWidth;
    const int height = 3 * w + 2 * s.barGap;
    const QRect inside = l.front.adjusted(l.line, l.line, -l.line, -l.line);
    const int x = inside.left() + (inside.width() - width) / 2;
    const int y = inside.top() + (inside.height() - height) / 2;

    // The left part: a short vertical, and the long stroke, straight down
    // to two thirds of the height and then sweeping to the bottom left.
    const int shortTop = qRound(height * 0.14);
    p.fillRect(QRect(x, y + shortTop, w, qRound(height * 0.6) - shortTop), inkColour);
    const int longX = x + w + s.leftGap;
    const int bend = qRound(height * 0.65);
    if (l.smooth) {
        QPainterPath sweep;
        const qreal centre = longX + w / 2.0;
        sweep.moveTo(centre, y);
        sweep.lineTo(centre, y + bend);
        sweep.quadTo(centre, y + bend + (height - bend) * 0.55, x + w * 0.5, y + height - w * 0.45);
        p.strokePath(sweep, QPen(inkColour, w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    } else {
        p.fillRect(QRect(longX, y, w, bend), inkColour);
        // One row at a time, each a step further left, down to the left edge.
        const int rows = height - bend;
        for (int row = 1; row <= rows; ++row) {
            const int shift = (row * (longX - x) + rows / 2) / rows;
            p.fillRect(QRect(longX - shift, y + bend + row - 1, w, 1), inkColour);
        }
    }

    // 彐: the horizontals and the vertical at the right.
    const int left = longX + w + s.partGap;
    const int right = left + s.rightWidth;
    const int indent = qRound(s.rightWidth * 0.22);
    p.fillRect(QRect(left, y, s.rightWidth, w), inkColour);
    p.fillRect(QRect(left + indent, y + w + s.barGap, s.rightWidth - indent, w), inkColour);
    p.fillRect(QRect(left, y + height - w, s.rightWidth, w), inkColour);
    p.fillRect(QRect(right - w, y, w, height), inkColour);
}

QImage drawIcon(int size)
{
    const Layout l = layoutFor(size);
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, l.smooth);
    p.setPen(Qt::NoPen);
    drawFolderBack(p, l);
    drawPaper(p, l);
    drawFolderFront(p, l);
    drawCharacter(p, l);
    return image;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Qt's PNG writer takes its quality for the zlib level, 0 the smallest
    // file (its compression option stores the pixels unpacked).
    writer.setQuality(0);
    return writer.write(image) ? bytes : QByteArray();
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
    if (argc != 2) {
        err << "usage: makeicon <folder>\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QList<QPair<int, QByteArray>> frames;
    for (const int size : {16, 20, 24, 32, 40, 48, 64, 128, 256}) {
        const QByteArray png = pngOf(drawIcon(size));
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
