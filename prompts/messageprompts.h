#pragma once

#include <QString>

class QWidget;

// The system's message boxes. A null parent means the active window.
bool confirmPrompt(const QString &text, QWidget *parent = nullptr);  // true on Yes
void infoPrompt(const QString &text, QWidget *parent = nullptr);
void errorPrompt(const QString &text, QWidget *parent = nullptr);
// The program's About box, with the program's icon.
void aboutPrompt(const QString &title, const QString &text, QWidget *parent = nullptr);
