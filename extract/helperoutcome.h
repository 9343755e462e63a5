#pragma once
// The outcome of one extractor: the exit code and, when it is not text, the
// reason the helper writes to standard error.

#include "extractprotocol.h"

#include <QString>

struct HelperOutcome
{
    extractprotocol::ExitCode code = extractprotocol::ExitText;
    QString reason;

    static HelperOutcome text() { return {}; }
    static HelperOutcome unreadable(const QString &why) { return {extractprotocol::ExitUnreadable, why}; }
    static HelperOutcome limit(const QString &why) { return {extractprotocol::ExitLimit, why}; }
};
