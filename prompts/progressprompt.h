#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QtGlobal>

// Long work shows its progress after half a second, over window, and can be
// cancelled.
class ProgressPrompt
{
public:
    ProgressPrompt(const QString &label, QWidget *window);
    // The callback for the store: false once the user cancelled. A total of
    // 0 shows a busy bar.
    bool operator()(qint64 done, qint64 total);
    QProgressDialog &dialog() { return box; }

private:
    QProgressDialog box;
    QElapsedTimer started;
};
