# Column widths of the search grid against Qt's own sizing, cut texts and their tooltips. `ctest -L grid`.
guijiqi_test(tst_columnwidth SOURCES tst_columnwidth.cpp LIBS windowtestsupport appshell LABELS "grid;search")
