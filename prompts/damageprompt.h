#pragma once

#include <QString>

class QWidget;

// SQLite's reason cut to a few short lines, for a box that must fit the screen.
QString briefReason(const QString &reason);

// The error box for a damaged store: what SQLite found and what to do.
void damagedStorePrompt(const QString &reason, QWidget *parent = nullptr);

// For an action that would write, handed the store's known damage (empty
// when none is known): shows the damage box and gives true, before anything
// is asked or taken.
bool refusedAsDamaged(const QString &damage, QWidget *parent = nullptr);

// The box for an action on the store that failed: text, or, when the store's
// known damage is handed in, the damage box in its place, which says what to do.
void storeFailurePrompt(const QString &text, const QString &damage, QWidget *parent = nullptr);

// What the user is told once the text index was found faulty and emptied:
// it is made again from the texts, and the documents are whole.
QString indexRebuiltText();
void indexRebuiltPrompt(QWidget *parent = nullptr);
