# Column widths of the search grid with very long texts. `ctest -L grid`.
guijiqi_test(tst_columnwidth SOURCES tst_columnwidth.cpp LIBS windowtestsupport appresources LABELS "grid;search")
