# Failed reads reported, never shown as a result: search and detail dialog.
# `ctest -L reliability`.
guijiqi_test(tst_failedreads SOURCES tst_failedreads.cpp LIBS windowtestsupport appresources LABELS "search;reliability")
