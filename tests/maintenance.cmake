# Changing and deleting documents from the search tab. `ctest -L maintenance`.
guijiqi_test(tst_maintenance SOURCES tst_maintenance.cpp LIBS windowtestsupport appresources LABELS maintenance)
