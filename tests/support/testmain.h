#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

// Lets what the widgets still animate (a line edit's clear-button fade is a
// parentless animation that deletes itself when it ends) finish before the
// program exits, so that it does not stay behind as a leak.
inline void settleWidgets()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 400) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// QTEST_MAIN for the widget tests, followed by settleWidgets.
#define GUIJIQI_TEST_MAIN(TestObject)                       \
    int main(int argc, char *argv[])                        \
    {                                                       \
        QApplication app(argc, argv);                       \
        app.setAttribute(Qt::AA_Use96Dpi, true);            \
        TestObject tc;                                      \
        QTEST_SET_MAIN_SOURCE_PATH                          \
        const int failures = QTest::qExec(&tc, argc, argv); \
        settleWidgets();                                    \
        return failures;                                    \
    }
