# The import tab: attachments by dialog and drop, filing documents. `ctest -L import`.
guijiqi_test(tst_import SOURCES tst_import.cpp LIBS windowtestsupport appresources LABELS import)
