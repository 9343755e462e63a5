# The document detail dialog: fields, attachment list, export. `ctest -L detail`.
guijiqi_test(tst_detail SOURCES tst_detail.cpp LIBS windowtestsupport appresources LABELS detail)
