# zelm_add_library(NAME <target> SOURCES ... [LINKS <targets>])
# One static library per folder. Its headers (the .h files among SOURCES) are its public face:
# they are linked into an include folder of the library's own in the build tree, as
# "<folder>/<header>", and only a target that links the library sees them. So a library that
# includes a header of one it does not link fails to build.
function(zelm_add_library)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS" ${ARGN})
    add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(include_root ${PROJECT_BINARY_DIR}/include/${ARG_NAME})
    file(REMOVE_RECURSE ${include_root})
    file(MAKE_DIRECTORY ${include_root}/${folder})
    foreach(source IN LISTS ARG_SOURCES)
        if(source MATCHES "\\.h$")
            file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${source}
                 ${include_root}/${folder}/${source} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${ARG_NAME} PUBLIC ${include_root})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LINKS})
endfunction()

# The locale the tests run in; the pass as an ordinary user sets ja_JP.UTF-8, as users have.
set(ZELM_TEST_LOCALE "C.UTF-8" CACHE STRING "LC_ALL of the tests")

# zelm_add_test(NAME <name> SOURCES ... [LINKS <targets>])
# A Qt Test suite registered with CTest; widget suites run on the offscreen platform.
function(zelm_add_test)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE Qt6::Test ${ARG_LINKS})
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    set_tests_properties(${ARG_NAME} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=${ZELM_TEST_LOCALE}"
        TIMEOUT 600)
endfunction()
