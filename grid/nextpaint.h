#pragma once

#include <functional>

class QAbstractItemView;

// Calls done once, in the event-loop turn after the view's viewport is next
// painted: the user sees the rows first. A viewport that is not shown (or is
// not painted within a short while) gets the call in the next turn anyway.
// A call still waiting on the same view is dropped, so that what it would
// show never lands beside the rows of a later call.
void callAfterNextPaint(QAbstractItemView *view, std::function<void()> done);
