# Fails when a source file outside the storage layer and the project's settings units opens an
# INI store or calls a reader or writer of the project file: the open project's settings are
# read once per load by the session and changed through it. Passes without it:
#   - storage/ (the INI store itself);
#   - project/core/uProjectFile.*, uProjectSettings.*, uProjectSession.*, uFtpAccount.* (the
#     project file's keys, its reader and writer, and the session);
#   - a line marked with a reason, at its end or alone on the line above, e.g.
#     TBigIniFile ini(configFile); // ini: the per-user settings file, not the project's
#
#   cmake -DSOURCE_DIR=<src> -P CheckProjectIni.cmake
cmake_minimum_required(VERSION 3.24)
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckProjectIni: SOURCE_DIR is required")
endif()

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(allowed "^(storage/|project/core/(uProjectFile|uProjectSettings|uProjectSession|uFtpAccount)\\.(h|cpp)$)")
# An INI store made, Qt's settings, or a reader or writer of the project file called.
set(opens "(^|[^A-Za-z0-9_])(TBigIniFile[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[({]|(make_unique|make_shared)<TBigIniFile>|new[ \t]+TBigIniFile|QSettings)")
set(calls "(^|[^A-Za-z0-9_:])(ReadKey|WriteKey|ReadListSection|ReadSourceRoot|ReadCreated|ReadFtpAccount|ReadProjectSettings|WriteProjectSettings|WritePublishStatistics|WriteNewProject)[ \t]*\\(")
set(marker "//[ \t]*ini:[ \t]*[A-Za-z]")
set(marker_line "^[ \t]*${marker}") # a marker alone on the line above

set(faults "")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
foreach(source IN LISTS sources)
    if(source MATCHES "${allowed}")
        continue()
    endif()
    # One list item a line: a ';' or a '[' in the code would otherwise split or join lines.
    file(READ "${SOURCE_DIR}/${source}" text)
    string(REPLACE ";" "<semicolon>" text "${text}")
    string(REPLACE "[" "<bracket>" text "${text}")
    string(REPLACE "]" "</bracket>" text "${text}")
    string(REPLACE "\\" "<backslash>" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(line_number 0)
    set(previous "")
    foreach(line IN LISTS lines)
        math(EXPR line_number "${line_number} + 1")
        # Code only: string literals and comments say nothing.
        string(REGEX REPLACE "\"(<backslash>.|[^\"])*\"" "\"\"" code "${line}")
        string(REGEX REPLACE "//.*$" "" code "${code}")
        if((code MATCHES "${opens}" OR code MATCHES "${calls}")
           AND NOT line MATCHES "${marker}" AND NOT previous MATCHES "${marker_line}")
            string(REPLACE "<semicolon>" "" shown "${line}")
            string(REPLACE "<backslash>" "" shown "${shown}")
            string(REPLACE "<bracket>" "[" shown "${shown}")
            string(REPLACE "</bracket>" "]" shown "${shown}")
            string(STRIP "${shown}" shown)
            string(SUBSTRING "${shown}" 0 70 shown)
            list(APPEND faults "${source}:${line_number}: reads the project file past the session: ${shown}")
        endif()
        set(previous "${line}")
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Project file faults:\n  ${text}")
endif()
message(STATUS "No file reads the project file past the session")
