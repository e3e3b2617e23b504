# The Debian package orv3-backup: both programs in the program folder, a menu entry for
# the setup window, a polkit action that names it in the elevation prompt, the copyright
# file, the changelog, a manual page for each program, lintian's overrides, and the
# maintainer scripts that check the folders above the program folder, give every
# installed file its owner and mode and make the scheduled runs' working folder,
# following no link. Built by tools/package.sh (cpack -G DEB) into
# build/orv3-backup_<version>_amd64.deb.
set(ORV_PACKAGE_NAME orv3-backup)
# Who answers for the package on the machines it is installed on: its Maintainer, the
# copyright file's contact and the changelog's signature. Set it to the administrators'
# own address when building the package.
set(ORV_PACKAGE_CONTACT "ORV3 backup administrators <orv3-backup@example.com>"
    CACHE STRING "Name and mail address of the package's maintainer")
# The programs print the same version (--version): the project's, set in CMakeLists.txt.
set(ORV_PACKAGE_VERSION ${PROJECT_VERSION})
set(ORV_PROGRAM_FOLDER ${CMAKE_INSTALL_PREFIX})
set(ORV_SETUP_PROGRAM_NAME ORV_RezoravOvudedUzide)
set(ORV_CONSOLE_PROGRAM_NAME ORV_RoveRurare_Console)
# The administrator's restore program (settings/backup_settings.h names it too).
set(ORV_RESTORE_PROGRAM_NAME orv3-restore)
# Written by the setup window; settings/backup_settings.h and platform/cron_task.h hold
# the same names.
set(ORV_SETTINGS_FILE_NAME ORV_ConsoleBackup.ini)
set(ORV_CRON_FILE /etc/cron.d/ORV3-Scheduled-Database-Backup)
# The folder the Firebird server writes the nightly backup file into, and its file.
set(ORV_BACKUP_FOLDER_NAME backup)
set(ORV_BACKUP_FILE_NAME ORVBackup.fbk)
# The file a run holds locked in the program folder (console/run_state.h names it too).
set(ORV_RUN_LOCK_FILE_NAME ORV_Backup.lock)
# The current folder of the runs that cron starts, where they keep their log, status file
# and working archive: root's alone, made by postinst and removed on purge
# (platform/cron_task.h names the same folder).
set(ORV_WORKING_FOLDER /var/lib/orv3-backup)
# Where the copyright file and the changelog lie, and the manual pages.
set(ORV_DOC_FOLDER /usr/share/doc/${ORV_PACKAGE_NAME})
set(ORV_MANUAL_FOLDER /usr/share/man/man8)
# platform/pkexec_elevation.h names the same action and file.
set(ORV_POLKIT_ACTION org.orv3.backup.setup)

set(generated ${CMAKE_BINARY_DIR}/packaging)
# The functions that check the folders above the program folder and lay it out, which
# "cmake --install" runs from here (setup/CMakeLists.txt) and every maintainer script
# holds a copy of.
configure_file(${CMAKE_CURRENT_LIST_DIR}/program_folder.sh.in ${generated}/program_folder.sh
               @ONLY)
file(READ ${generated}/program_folder.sh ORV_PROGRAM_FOLDER_FUNCTIONS)
foreach(script preinst postinst prerm postrm)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${script}.in ${generated}/${script} @ONLY)
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/triggers ${generated}/triggers COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/orv3-backup-setup.desktop.in
               ${generated}/orv3-backup-setup.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/polkit.policy.in
               ${generated}/${ORV_POLKIT_ACTION}.policy @ONLY)

# The changelog's latest entry is the version being built.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog.in latest_entry LIMIT_COUNT 1)
string(REPLACE "." "\\." version_pattern ${ORV_PACKAGE_VERSION})
if(NOT latest_entry MATCHES "^${ORV_PACKAGE_NAME} \\(${version_pattern}\\) ")
  message(FATAL_ERROR "packaging/changelog.in begins with \"${latest_entry}\": give version "
                      "${ORV_PACKAGE_VERSION} an entry of its own on top.")
endif()
# The changelog and a manual page for each program (section 8: root runs both), compressed
# as Debian keeps them: gzip -9n, with neither the file's name nor its time inside.
function(orv_gzip source target)
  execute_process(COMMAND gzip -9n -c ${source} OUTPUT_FILE ${target} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${source} failed")
  endif()
endfunction()
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${generated}/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${generated}/copyright @ONLY)
orv_gzip(${generated}/changelog ${generated}/changelog.gz)
foreach(program ${ORV_CONSOLE_PROGRAM_NAME} ${ORV_SETUP_PROGRAM_NAME} ${ORV_RESTORE_PROGRAM_NAME})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${program}.8.in ${generated}/${program}.8 @ONLY)
  orv_gzip(${generated}/${program}.8 ${generated}/${program}.8.gz)
endforeach()

# What only the package installs, beside the programs that "cmake --install" installs
# too: the backup folder (empty; the maintainer scripts give it to the server's group),
# the menu entry and the polkit action. "cmake --install" leaves the system's folders
# alone.
install(DIRECTORY DESTINATION ${ORV_BACKUP_FOLDER_NAME} COMPONENT package EXCLUDE_FROM_ALL)
install(FILES ${generated}/orv3-backup-setup.desktop DESTINATION /usr/share/applications
        COMPONENT package EXCLUDE_FROM_ALL)
install(FILES ${generated}/${ORV_POLKIT_ACTION}.policy DESTINATION /usr/share/polkit-1/actions
        COMPONENT package EXCLUDE_FROM_ALL)
install(FILES ${generated}/copyright ${generated}/changelog.gz
        DESTINATION ${ORV_DOC_FOLDER} COMPONENT package EXCLUDE_FROM_ALL)
# What lintian is not to report, each a deliberate choice that the file's comments name.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION /usr/share/lintian/overrides
        RENAME ${ORV_PACKAGE_NAME} COMPONENT package EXCLUDE_FROM_ALL)
install(FILES ${generated}/${ORV_CONSOLE_PROGRAM_NAME}.8.gz ${generated}/${ORV_SETUP_PROGRAM_NAME}.8.gz
              ${generated}/${ORV_RESTORE_PROGRAM_NAME}.8.gz
        DESTINATION ${ORV_MANUAL_FOLDER} COMPONENT package EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
# One package from the default install and the package's own part.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/;${CMAKE_BINARY_DIR};${PROJECT_NAME};package;/")
set(CPACK_PACKAGE_NAME ${ORV_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${ORV_PACKAGE_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${ORV_PROGRAM_FOLDER})
set(CPACK_PACKAGE_CONTACT ${ORV_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Nightly backup of the ORV3 Firebird database")
set(CPACK_PACKAGE_DESCRIPTION
    "The unattended console program backs the business application's Firebird
database up through the server, packs it with the document folder into a zip
archive, copies it to the chosen destination and keeps a number of copies or
days. The setup window chooses the destination and the time and schedules the
daily run through cron.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt libraries come from the programs' own links; the client library is loaded at
# run time, so it is named here, as is the daemon that starts the nightly run.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, cron")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird3.0-server")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${generated}/preinst ${generated}/postinst
                                      ${generated}/prerm ${generated}/postrm
                                      ${generated}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# The folder above the program folder is the system's: its entry leaves the package once
# CPack has built it (drop_folder_entries.cmake, which reads the data archive as gzip).
# preinst makes the folder where it is missing.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
get_filename_component(ORV_FOLDER_ABOVE_PROGRAM_FOLDER ${ORV_PROGRAM_FOLDER} DIRECTORY)
set(CPACK_ORV_UNCLAIMED_FOLDERS ".${ORV_FOLDER_ABOVE_PROGRAM_FOLDER}/")
set(CPACK_ORV_PYTHON ${Python3_EXECUTABLE})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/drop_folder_entries.cmake)
include(CPack)

# Installs the package into this machine, checks every installed file and a run of the
# installed console program, and removes it again (as root; see package_test.py).
add_test(NAME package
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/package_test.py
                 --build-dir ${CMAKE_BINARY_DIR})
set_tests_properties(package PROPERTIES LABELS "package;firebird")
