# The import tab: attachments by dialog and drop, filing documents.
guijiqi_test(tst_import SOURCES tst_import.cpp LIBS mainwindow appresources LABELS import)
