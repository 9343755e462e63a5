# Whole backups, damage made visible, attachment checksums. `ctest -L reliability`.
guijiqi_test(tst_wholebackup SOURCES tst_wholebackup.cpp LIBS mainwindow appresources LABELS "reliability;backup" TIMEOUT 600)
guijiqi_test(tst_damage SOURCES tst_damage.cpp LIBS appshell appresources LABELS "reliability;damage")
