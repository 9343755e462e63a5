/*
 * Draws lines of positive points as one SVG document, built up as text from back to front. The
 * data's range is first widened to whole decades, which fix the two mappings from values to
 * pixels. Grid, labels, curves and markers all go through those mappings, so they line up. SVG
 * paints later elements over earlier ones, hence the order background, grid, frame, curves.
 * Nothing is kept between calls, and lines without a usable point give an empty string.
 */
#include "plot.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace bench {

namespace {

constexpr double width = 720, height = 440;
// The margins leave a plot area of 720 - 70 - 190 = 460 by 440 - 40 - 60 = 340 pixels; the wide
// right one holds the legend.
constexpr double left = 70, right = 190, top = 40, bottom = 60;

QString escaped(QString text)
{
    // The ampersand goes first; replaced second, it would escape the ampersand of the entity just
    // written. Quotes stay, so the result suits element text, not attribute values.
    return text.replace(QLatin1Char('&'), QStringLiteral("&amp;")).replace(QLatin1Char('<'), QStringLiteral("&lt;"));
}

QString decadeLabel(double value)
{
    // 20000 becomes 20k, 2000000 becomes 2M, and 0.5 stays 0.5.
    if (value >= 1e6)
        return QString::number(value / 1e6, 'g', 3) + QStringLiteral("M");
    if (value >= 1e3)
        return QString::number(value / 1e3, 'g', 3) + QStringLiteral("k");
    return QString::number(value, 'g', 3);
}

} // namespace

QString logLogPlot(const QString &title, const QString &xTitle, const QString &yTitle, const QVector<PlotLine> &lines)
{
    double xMin = 1e300, xMax = 0, yMin = 1e300, yMax = 0;
    for (const PlotLine &line : lines) {
        for (const QPointF &p : line.points) {
            // A logarithm needs a value above 0, so such a point must not touch the range.
            if (p.x() <= 0 || p.y() <= 0)
                continue;
            xMin = std::min(xMin, p.x());
            xMax = std::max(xMax, p.x());
            yMin = std::min(yMin, p.y());
            yMax = std::max(yMax, p.y());
        }
    }
    // Still at its starting 0: no point was usable, and xMin is still 1e300.
    if (xMax <= 0)
        return QString();
    // Whole decades around the data.
    const double lx0 = std::floor(std::log10(xMin)), lx1 = std::max(lx0 + 1, std::ceil(std::log10(xMax)));
    // At least one decade, or the mappings would divide by 0: with every value at 100, floor and
    // ceiling are both 2, and the axis runs from 2 to 3.
    const double ly0 = std::floor(std::log10(yMin)), ly1 = std::max(ly0 + 1, std::ceil(std::log10(yMax)));
    const double plotW = width - left - right, plotH = height - top - bottom;
    // With decades 3 to 5, 10000 lies halfway: 70 + 1 / 2 * 460 = 300.
    const auto px = [&](double x) { return left + (std::log10(x) - lx0) / (lx1 - lx0) * plotW; };
    // SVG's y grows downwards, so the height is taken off the bottom edge at 380.
    const auto py = [&](double y) { return top + plotH - (std::log10(y) - ly0) / (ly1 - ly0) * plotH; };

    QString svg;
    QTextStream out(&svg);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(1);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    out << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    out << "<text x=\"" << width / 2 << "\" y=\"22\" text-anchor=\"middle\" font-size=\"15\">" << escaped(title) << "</text>\n";
    // Grid: every decade, with the 2 and 5 between them lighter.
    for (double d = lx0; d <= lx1; ++d) {
        for (double m : {1.0, 2.0, 5.0}) {
            const double x = m * std::pow(10.0, d);
            // The last decade keeps its first line and drops 2 and 5, which lie past the axis. The
            // small margin absorbs rounding in log10 and pow.
            if (std::log10(x) > lx1 + 1e-9)
                break;
            out << "<line x1=\"" << px(x) << "\" y1=\"" << top << "\" x2=\"" << px(x) << "\" y2=\"" << top + plotH
                << "\" stroke=\"" << (m == 1.0 ? "#bbb" : "#e4e4e4") << "\"/>\n";
            // Labels at 2 and 5 would crowd a wide x axis; the y axis below has room for them.
            if (m == 1.0 || lx1 - lx0 <= 2)
                out << "<text x=\"" << px(x) << "\" y=\"" << top + plotH + 16 << "\" text-anchor=\"middle\">"
                    << decadeLabel(x) << "</text>\n";
        }
    }
    for (double d = ly0; d <= ly1; ++d) {
        for (double m : {1.0, 2.0, 5.0}) {
            const double y = m * std::pow(10.0, d);
            if (std::log10(y) > ly1 + 1e-9)
                break;
            out << "<line x1=\"" << left << "\" y1=\"" << py(y) << "\" x2=\"" << left + plotW << "\" y2=\"" << py(y)
                << "\" stroke=\"" << (m == 1.0 ? "#bbb" : "#e4e4e4") << "\"/>\n";
            out << "<text x=\"" << left - 6 << "\" y=\"" << py(y) + 4 << "\" text-anchor=\"end\">" << decadeLabel(y)
                << "</text>\n";
        }
    }
    out << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << plotW << "\" height=\"" << plotH
        << "\" fill=\"none\" stroke=\"#444\"/>\n";
    out << "<text x=\"" << left + plotW / 2 << "\" y=\"" << height - 18 << "\" text-anchor=\"middle\">" << escaped(xTitle)
        << "</text>\n";
    out << "<text transform=\"translate(18 " << top + plotH / 2 << ") rotate(-90)\" text-anchor=\"middle\">"
        << escaped(yTitle) << "</text>\n";

    double legendY = top + 10;
    for (const PlotLine &line : lines) {
        QStringList points;
        for (const QPointF &p : line.points) {
            // The same test as for the range, so px and py get no value without a logarithm.
            if (p.x() > 0 && p.y() > 0)
                points << QStringLiteral("%1,%2").arg(px(p.x()), 0, 'f', 1).arg(py(p.y()), 0, 'f', 1);
        }
        const QString dash = line.dashed ? QStringLiteral(" stroke-dasharray=\"6 4\"") : QString();
        out << "<polyline fill=\"none\" stroke=\"" << line.colour << "\" stroke-width=\"2\"" << dash << " points=\""
            << points.join(QLatin1Char(' ')) << "\"/>\n";
        for (const QString &point : points) {
            const QStringList xy = point.split(QLatin1Char(','));
            out << "<circle cx=\"" << xy.value(0) << "\" cy=\"" << xy.value(1) << "\" r=\"3\" fill=\"" << line.colour
                << "\"/>\n";
        }
        const double lx = left + plotW + 14;
        out << "<line x1=\"" << lx << "\" y1=\"" << legendY << "\" x2=\"" << lx + 24 << "\" y2=\"" << legendY
            << "\" stroke=\"" << line.colour << "\" stroke-width=\"2\"" << dash << "/>\n";
        out << "<text x=\"" << lx + 30 << "\" y=\"" << legendY + 4 << "\">" << escaped(line.name) << "</text>\n";
        // One legend row per line, even for a line that has no drawable point.
        legendY += 20;
    }
    out << "</svg>\n";
    return svg;
}

} // namespace bench
