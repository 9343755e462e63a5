# Result-grid helpers and the column delegate. `ctest -L grid`.
guijiqi_test(tst_resultgrid SOURCES tst_resultgrid.cpp LIBS resultgrid LABELS grid TIMEOUT 120)
