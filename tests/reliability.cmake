# Faults: crashes, broken and locked stores, hostile input. `ctest -L reliability`.
guijiqi_test(tst_crashsafety SOURCES tst_crashsafety.cpp LIBS store LABELS reliability TIMEOUT 600)
guijiqi_test(tst_deletedgone SOURCES tst_deletedgone.cpp LIBS store LABELS reliability)
guijiqi_test(tst_brokenstore SOURCES tst_brokenstore.cpp LIBS mainwindow appresources LABELS reliability TIMEOUT 600)
