# A store from elsewhere and other writers: 64-bit and unusable keys, rows gone
# since the search, a long abstract, the key sequence. `ctest -L reliability`.
guijiqi_test(tst_foreignstore SOURCES tst_foreignstore.cpp LIBS windowtestsupport appresources LABELS "maintenance;reliability")
