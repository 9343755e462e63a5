/*
 * Wraps QMessageBox's static boxes, which block until closed, and gives each the parent that
 * promptParent() picks.
 */
#include "messageprompts.h"

#include <QApplication>
#include <QMessageBox>

// Still null when no window of the program is active; the box then opens without a parent.
static QWidget *promptParent(QWidget *parent)
{
    return parent ? parent : QApplication::activeWindow();
}

// Closing the box with Escape counts as No.
bool confirmPrompt(const QString &text, QWidget *parent)
{
    return QMessageBox::question(promptParent(parent), QApplication::tr("确认"), text,
                                 QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

void infoPrompt(const QString &text, QWidget *parent)
{
    QMessageBox::information(promptParent(parent), QApplication::tr("提示"), text);
}

void errorPrompt(const QString &text, QWidget *parent)
{
    QMessageBox::critical(promptParent(parent), QApplication::tr("错误"), text);
}

void aboutPrompt(const QString &title, const QString &text, QWidget *parent)
{
    QMessageBox::about(promptParent(parent), title, text);
}
