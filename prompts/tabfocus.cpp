/*
 * Makes an editor pass Tab on to the next field and adds an event filter that types a tab for
 * Ctrl+Tab; one template serves both editor classes, which share no base class with
 * insertPlainText().
 */
#include "tabfocus.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Types a tab for Ctrl+Tab, which would otherwise go on to the parents (a
// tab widget changes pages with it).
template<typename Editor>
class ControlTabTypesTab : public QObject
{
public:
    explicit ControlTabTypesTab(Editor *editor) : QObject(editor), editor(editor) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == editor && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Compared exactly: with Alt held as well, the key goes on unchanged.
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
                editor->insertPlainText(QStringLiteral("\t"));
                // True ends the event here, so neither the editor nor its parents see it.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Editor *editor;
};

template<typename Editor>
void install(Editor *editor)
{
    editor->setTabChangesFocus(true);
    // The editor is the filter's parent and deletes it with itself.
    editor->installEventFilter(new ControlTabTypesTab<Editor>(editor));
}

} // namespace

void passTabToFocus(QTextEdit *editor)
{
    install(editor);
}

void passTabToFocus(QPlainTextEdit *editor)
{
    install(editor);
}
