#include "progressprompt.h"

#include <QApplication>

ProgressPrompt::ProgressPrompt(const QString &label, QWidget *window)
    : box(label, QApplication::tr("取消"), 0, 1000, window)
{
    box.setWindowModality(Qt::WindowModal);
    box.setMinimumDuration(500);
    box.setAutoReset(false);
    box.setValue(0);
    started.start();
}

bool ProgressPrompt::operator()(qint64 done, qint64 total)
{
    // No measure: a busy bar, shown as late as a measured one, and the
    // events served, which setValue() would not do for an unchanged value.
    if (total <= 0) {
        if (box.maximum() != 0)
            box.setRange(0, 0);
        if (!box.isVisible() && started.elapsed() >= box.minimumDuration())
            box.show();
        QCoreApplication::processEvents();
        return !box.wasCanceled();
    }
    box.setValue(total > 0 ? int(qBound<qint64>(0, done * 1000 / total, 1000)) : 0);
    return !box.wasCanceled();
}
