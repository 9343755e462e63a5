# Failed reads reported, never shown as a result: search and detail dialog.
guijiqi_test(tst_failedreads SOURCES tst_failedreads.cpp LIBS mainwindow appresources LABELS "search;reliability")
