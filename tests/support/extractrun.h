#pragma once
// Runs extraction jobs to their end in the tests; a job that never reports
// fails the test at the timeout.

#include "extractionjob.h"

#include <QSignalSpy>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// Wine runs the Windows build's tests; some of Windows' limits it does not enforce.
inline bool runningUnderWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// The result a job reported to spy, waiting at most timeoutMs for it.
inline ExtractionResult waitForResult(QSignalSpy &spy, int timeoutMs)
{
    if (spy.isEmpty() && !spy.wait(timeoutMs)) {
        ExtractionResult none;
        none.reason = QStringLiteral("no result within the test's timeout");
        return none;
    }
    return spy.takeFirst().at(0).value<ExtractionResult>();
}

// One file through the helper (the built one unless another is given).
inline ExtractionResult extractFile(const QString &path, const QString &type, const ExtractionJob::Limits &limits = {},
                                    const QString &helper = QStringLiteral(EXTRACT_HELPER), bool ocr = false)
{
    ExtractionJob job;
    job.setHelperProgram(helper);
    job.setLimits(limits);
    QSignalSpy spy(&job, &ExtractionJob::finished);
    job.start(path, type, ocr);
    return waitForResult(spy, (ocr ? limits.ocrTimeMs : limits.timeMs) + 60000);
}

inline const char *outcomeName(ExtractionResult::Outcome outcome)
{
    static const char *const names[] = {"Text", "Unsupported", "Unreadable", "Limit", "Crashed", "Cancelled", "NotStarted", "Partial", "Interrupted", "NeedsOcr"};
    return names[outcome];
}
