#pragma once

#include <QString>

// Bidirectional controls (embeddings, overrides, isolates, marks) reorder
// the characters around them: "发票\u202Efdp.exe" shows as "发票exe.pdf".
bool isBidiControl(QChar c);

// The text as a grid shows it: each bidirectional control as a visible
// marker such as "⟨U+202E⟩", so that a name cannot pose as another.
// The value itself is unchanged.
QString visibleBidiControls(const QString &text);
