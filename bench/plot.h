#pragma once

// Line plots on log-log axes as SVG text, written by the benchmark itself.

#include <QPointF>
#include <QString>
#include <QVector>

namespace bench {

struct PlotLine
{
    QString name;
    QString colour;   // an SVG colour
    bool dashed = false;
    QVector<QPointF> points;   // x and y, both greater than 0
};

// A log-log plot of lines with decade grid lines, axis titles and a legend.
QString logLogPlot(const QString &title, const QString &xTitle, const QString &yTitle, const QVector<PlotLine> &lines);

} // namespace bench
