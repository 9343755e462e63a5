# Document search on the main window's search tab. `ctest -L search`.
guijiqi_test(tst_search SOURCES tst_search.cpp LIBS windowtestsupport appresources LABELS search)
