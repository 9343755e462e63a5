# The detail dialog lists attachments without their bytes; the export reads them. `ctest -L detail`.
guijiqi_test(tst_detailbytes SOURCES tst_detailbytes.cpp LIBS windowtestsupport appresources LABELS detail)
