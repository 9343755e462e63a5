# Whole backups, damage made visible, attachment checksums. `ctest -L reliability`.
guijiqi_test(tst_wholebackup SOURCES tst_wholebackup.cpp LIBS windowtestsupport appresources LABELS "reliability;backup" TIMEOUT 600)
guijiqi_test(tst_damage SOURCES tst_damage.cpp LIBS windowtestsupport appshell LABELS "reliability;damage")
