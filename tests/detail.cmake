# The document detail dialog: fields, attachment list, export. `ctest -L detail`.
guijiqi_test(tst_detail SOURCES tst_detail.cpp LIBS windowtestsupport appresources LABELS detail)
# Under Wine the short write fills a disk of 4 KB (scripts/windows/wine-run.sh).
set_tests_properties(tst_detail PROPERTIES ENVIRONMENT GUIJIQI_SMALL_DISK_KB=4)
