#pragma once

#include <QStringList>

class QWidget;

// What of window's visible widgets is cut or squeezed: a widget not whole
// inside the contents rectangle of each of its ancestors up to window, a
// caption or button narrower or lower than it needs, a date edit narrower
// than its date, a tab narrower than its caption, a view that cannot
// scroll with its last row cut. Empty when all is whole.
QStringList cutWidgets(const QWidget *window);
