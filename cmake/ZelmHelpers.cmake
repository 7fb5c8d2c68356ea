# zelm_add_library(NAME <target> SOURCES ... [QT <components>] [LINKS <targets>])
# One static library per folder; the folder's parent is on the include path, so headers are
# included as "pagegen/TemplateText.h".
function(zelm_add_library)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS" ${ARGN})
    add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LINKS})
endfunction()

# zelm_add_test(NAME <name> SOURCES ... [LINKS <targets>])
# A Qt Test suite registered with CTest; widget suites run on the offscreen platform.
function(zelm_add_test)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE Qt6::Test ${ARG_LINKS})
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    set_tests_properties(${ARG_NAME} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
        TIMEOUT 600)
endfunction()
