# Message boxes, the date/time dialog and value input. `ctest -L prompts`.
guijiqi_test(tst_prompts SOURCES tst_prompts.cpp LIBS prompts LABELS prompts TIMEOUT 120)
