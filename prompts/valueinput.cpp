#include "valueinput.h"
#include "tabfocus.h"
#include "tgloinputdlg.h"

#include <QApplication>
#include <QInputDialog>
#include <QPlainTextEdit>

bool inputValue(int kind, const QVariant &preset, const QVariant &extra, const QString &prompt,
                InputOptions *options, QWidget *parent)
{
    if (!parent)
        parent = QApplication::activeWindow();
    const QString title = QApplication::tr("输入");
    bool ok = false;

    // The standard dialogs hand back a value even when cancelled; it is stored
    // all the same, and the caller looks at it only when ok is true.
    switch (kind) {
    case TextValue:
        options->value = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, preset.toString(), &ok,
                                               Qt::WindowFlags(), Qt::ImhNone);
        return ok;
    case IntegerValue:
        options->value = QInputDialog::getInt(parent, title, prompt, preset.toInt(), -2147483647, 2147483647, 1,
                                              &ok, Qt::WindowFlags());
        return ok;
    case DecimalValue:
        options->value = QInputDialog::getDouble(parent, title, prompt, preset.toDouble(), -2147483647.0,
                                                 2147483647.0, 3, &ok, Qt::WindowFlags());
        return ok;
    case ItemValue: {
        const QStringList items = preset.toStringList();
        const QString item = QInputDialog::getItem(parent, title, prompt, items, extra.toInt(), false, &ok,
                                                   Qt::WindowFlags(), Qt::ImhNone);
        options->value = items.indexOf(item);
        return ok;
    }
    case DateValue:
    case TimeValue:
    case DateTimeValue: {
        // One dialog per question, gone when exec returns.
        TGloInputDlg dialog(kind, preset, prompt, &options->value, QApplication::activeWindow());
        if (options->earliestDate.isValid() && options->latestDate.isValid())
            dialog.setDateRange(options->earliestDate, options->latestDate);
        return dialog.exec() == QDialog::Accepted;
    }
    default:
        return false;
    }
}

bool inputMultiLineText(const QString &preset, const QString &prompt, InputOptions *options, QWidget *parent)
{
    if (!parent)
        parent = QApplication::activeWindow();
    QInputDialog dialog(parent);
    dialog.setWindowTitle(QApplication::tr("输入"));
    dialog.setLabelText(prompt);
    dialog.setOption(QInputDialog::UsePlainTextEditForTextInput);
    dialog.setInputMethodHints(Qt::ImhNone);
    dialog.setTextValue(preset);
    // Tab reaches the buttons; Return only starts a new line.
    if (auto editor = dialog.findChild<QPlainTextEdit *>())
        passTabToFocus(editor);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Cancelled, the text is empty, as QInputDialog::getText gives it for TextValue.
    options->value = ok ? dialog.textValue() : QString();
    return ok;
}
