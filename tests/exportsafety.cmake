# Exports of attachments from a store made elsewhere: names that never leave
# the chosen folder, no partial file when cut short. `ctest -L reliability`.
guijiqi_test(tst_exportsafety SOURCES tst_exportsafety.cpp LIBS windowtestsupport appresources LABELS "detail;reliability")
