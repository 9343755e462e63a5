# The main window's widget set and opening state. `ctest -L mainwindow`.
guijiqi_test(tst_mainwindowlayout SOURCES tst_mainwindowlayout.cpp LIBS windowtestsupport appresources LABELS mainwindow)
