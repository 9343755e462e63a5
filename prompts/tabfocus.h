#pragma once

class QPlainTextEdit;
class QTextEdit;

// Makes Tab and Shift+Tab move the focus out of a text editor, as in every
// other field, so that the keyboard reaches what follows it; Ctrl+Tab types
// the tab character instead (pasting one works as before).
void passTabToFocus(QTextEdit *editor);
void passTabToFocus(QPlainTextEdit *editor);
