#pragma once

#include <QString>

class QWidget;

// The error box for a damaged store: what SQLite found and what to do.
void damagedStorePrompt(const QString &reason, QWidget *parent = nullptr);
