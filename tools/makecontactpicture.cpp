// Draws the contact picture shown on the instructions tab and writes it as
// a baseline JPEG: makecontactpicture <output.jpg>
//
// The picture is a QR-like grid of squares: three finder marks in the
// corners and modules from a fixed-seed generator, so every run draws the
// same picture. Run it by hand when the picture should change; the build
// only embeds the committed file.

#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTextStream>

#include <random>

namespace {

const int pictureSize = 430;
const int modules = 29;    // modules per side
const int moduleSize = 13; // 29 * 13 = 377, leaving a quiet zone
const QColor ink(36, 58, 92);
const QColor frame(136, 163, 205);

// Whether a module lies in one of the three finder marks or the white
// ring around it (8 x 8 modules in the top left, top right, bottom left).
bool inFinder(int col, int row)
{
    const bool left = col < 8, right = col >= modules - 8;
    const bool top = row < 8, bottom = row >= modules - 8;
    return (top && (left || right)) || (bottom && left);
}

void drawFinder(QPainter &p, QPoint topLeft)
{
    const int s = moduleSize;
    p.fillRect(QRect(topLeft, QSize(7 * s, 7 * s)), ink);
    p.fillRect(QRect(topLeft + QPoint(s, s), QSize(5 * s, 5 * s)), Qt::white);
    p.fillRect(QRect(topLeft + QPoint(2 * s, 2 * s), QSize(3 * s, 3 * s)), ink);
}

QImage drawPicture()
{
    QImage image(pictureSize, pictureSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);

    // A rounded frame in the theme's edge colour.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(frame, 6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5, 5, pictureSize - 10, pictureSize - 10), 18, 18);
    p.setRenderHint(QPainter::Antialiasing, false);

    const int origin = (pictureSize - modules * moduleSize) / 2;
    std::minstd_rand random(20240521u); // fixed seed: the same picture every run
    for (int row = 0; row < modules; ++row) {
        for (int col = 0; col < modules; ++col) {
            const bool dark = random() % 2 == 0;
            if (dark && !inFinder(col, row))
                p.fillRect(origin + col * moduleSize, origin + row * moduleSize, moduleSize, moduleSize, ink);
        }
    }
    const int far = origin + (modules - 7) * moduleSize;
    drawFinder(p, QPoint(origin, origin));
    drawFinder(p, QPoint(far, origin));
    drawFinder(p, QPoint(origin, far));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv); // the JPEG writer is a plug-in
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: makecontactpicture <output.jpg>\n";
        return 2;
    }

    QImageWriter writer(args.at(1), "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(false); // baseline
    writer.setOptimizedWrite(false);
    if (!writer.write(drawPicture())) {
        err << "makecontactpicture: " << writer.errorString() << '\n';
        return 1;
    }
    return 0;
}
