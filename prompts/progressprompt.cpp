#include "progressprompt.h"

#include <QApplication>

ProgressPrompt::ProgressPrompt(const QString &label, QWidget *window)
    : box(label, QApplication::tr("取消"), 0, 1000, window)
{
    box.setWindowModality(Qt::WindowModal);
    box.setMinimumDuration(500);
    box.setAutoReset(false);
    box.setValue(0);
}

bool ProgressPrompt::operator()(qint64 done, qint64 total)
{
    box.setValue(total > 0 ? int(qBound<qint64>(0, done * 1000 / total, 1000)) : 0);
    return !box.wasCanceled();
}
