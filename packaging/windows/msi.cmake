# The Windows installer's test: tools/package-windows.sh writes it into the build folder,
# and msi_test.py reads its tables and installs, runs and uninstalls it under Wine in a
# copy of the build's prefix.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME wine_msi_installs_and_uninstalls
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/packaging/windows/msi_test.py
                 ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${ORV_WINE} ${ORV_WINE_PREFIX})
set_tests_properties(wine_msi_installs_and_uninstalls PROPERTIES LABELS wine)
