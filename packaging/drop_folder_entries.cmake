# Run by CPack once the package is built (CPACK_POST_BUILD_SCRIPTS): takes the entries of
# the folders in CPACK_ORV_UNCLAIMED_FOLDERS out of the package's data archive
# (drop_folder_entries.py). CPack lists every folder above the installed files, /opt among
# them, and dpkg would then count /opt as this package's own, and remove it with the
# package once it is empty: it belongs to the system. The entries of the folders below it
# stay, so dpkg still makes and removes /opt/orv3 and what is in it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND "${CPACK_ORV_PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/drop_folder_entries.py"
                          "${package}" ${CPACK_ORV_UNCLAIMED_FOLDERS}
                  RESULT_VARIABLE failed ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR "${package}: ${said}")
  endif()
endforeach()
