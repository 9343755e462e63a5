#pragma once

#include <QString>

class QWidget;

// SQLite's reason cut to a few short lines, for a box that must fit the screen.
QString briefReason(const QString &reason);

// The error box for a damaged store: what SQLite found and what to do.
void damagedStorePrompt(const QString &reason, QWidget *parent = nullptr);

// The one way the damage box is shown: with the known damage's reason, and
// noted as reported, so that damageFound brings no second box for it.
void showStoreDamage(QWidget *parent = nullptr);

// For an action that would write: once the store is known to be damaged,
// shows the damage box and gives true, before anything is asked or taken.
bool refusedAsDamaged(QWidget *parent = nullptr);

// The box for an action on the store that failed: text, or, once the store
// is known to be damaged, the damage box in its place, which says what to do.
void storeFailurePrompt(const QString &text, QWidget *parent = nullptr);
