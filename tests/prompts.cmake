# Message boxes, the date/time dialog and value input. `ctest -L prompts`.
guijiqi_test(tst_prompts SOURCES tst_prompts.cpp LIBS prompts LABELS prompts TIMEOUT 120)
# Nothing left outside the program folder: no settings after every dialog.
guijiqi_test(tst_notraces SOURCES tst_notraces.cpp LIBS windowtestsupport appresources LABELS "prompts;app")
