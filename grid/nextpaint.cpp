#include "nextpaint.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QTimer>

namespace {

// A window that is shown but not exposed (minimised, covered on some
// platforms) is not painted: the call does not wait for it longer than this.
constexpr int longestWaitMs = 250;

class NextPaintCall : public QObject
{
public:
    NextPaintCall(QWidget *viewport, std::function<void()> done)
        : QObject(viewport), done(std::move(done))
    {
        if (viewport->isVisible()) {
            viewport->installEventFilter(this);
            QTimer::singleShot(longestWaitMs, this, [this] { fire(); });
        } else {
            QTimer::singleShot(0, this, [this] { fire(); });
        }
    }

    bool waiting() const { return !fired; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Queued: the paint itself runs first.
        if (watched == parent() && event->type() == QEvent::Paint && !fired)
            QTimer::singleShot(0, this, [this] { fire(); });
        return false;
    }

private:
    void fire()
    {
        if (fired)
            return;
        fired = true;
        parent()->removeEventFilter(this);
        deleteLater();
        const std::function<void()> call = std::move(done);
        call();
    }

    std::function<void()> done;
    bool fired = false;
};

} // namespace

void callAfterNextPaint(QAbstractItemView *view, std::function<void()> done)
{
    if (!view)
        return;
    QWidget *viewport = view->viewport();
    for (QObject *child : viewport->children()) {
        auto pending = dynamic_cast<NextPaintCall *>(child);
        if (pending && pending->waiting())
            delete pending;
    }
    new NextPaintCall(viewport, std::move(done));
}
