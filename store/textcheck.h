#pragma once

// 检查's part for the attachments' texts, under 检查's pause: the texts and
// their index proved (textindexcheck.h) on a connection of their own in a
// pool thread, while the caller waits; then the texts of attachments that
// are gone taken out, and a faulty index handed to the text recorder, which
// empties it and makes it again from the texts in the background.

#include "textindexcheck.h"

#include <QString>
#include <functional>

struct TextCheckReport
{
    bool complete = false;   // false when stopped or failed
    QString error;           // why it failed, if it did
    TextIndexFindings found;
    int staleRemoved = 0;    // texts of attachments gone, taken out
    bool rebuilding = false; // the index is being made again
    bool readOnly = false;   // the store cannot be written: nothing was mended
};

// keepGoing() is called every few milliseconds while the proof runs; false
// stops it.
TextCheckReport checkStoreTexts(const std::function<bool()> &keepGoing);
