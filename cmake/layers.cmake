# The include rule of the layers, shared by the program's build and the fuzz
# build (tests/fuzz), which adds the same folders' libraries.

# The source tree's root, whichever of the two projects includes this file.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH KORVELA_SOURCE_ROOT)

# korvela_layer(TARGET FOLDERS...)
#   Gives a library of one folder, a tool or a fuzz target an include path that
#   holds only the folders it may use: a folder of links under the build tree,
#   one link to each allowed source folder. An include of any other folder of
#   the project does not compile. The folders are seen by whatever links the
#   target as well.
function(korvela_layer target)
    set(root ${PROJECT_BINARY_DIR}/layers/${target})
    file(MAKE_DIRECTORY ${root})
    foreach(folder IN LISTS ARGN)
        file(CREATE_LINK ${KORVELA_SOURCE_ROOT}/${folder} ${root}/${folder} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# korvela_include_check(NAME TARGET target FOUND header DENIED header)
#   A test that the rule holds for TARGET: it compiles a file with TARGET's
#   include path, definitions and options that includes FOUND, a header TARGET
#   may use, and then DENIED, a header of a folder it may not use. It passes
#   when the compiler finds the first and stops at the second, not found. The
#   file is built by the test, not with the project.
function(korvela_include_check name)
    cmake_parse_arguments(ARG "" "TARGET;FOUND;DENIED" "" ${ARGN})
    set(source ${CMAKE_CURRENT_BINARY_DIR}/include_checks/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${ARG_FOUND}\"\n#include \"${ARG_DENIED}\"\n")
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
        set_property(TARGET ${name} PROPERTY ${property} $<TARGET_PROPERTY:${ARG_TARGET},${property}>)
    endforeach()
    # gcc: "name.h: No such file or directory"; clang: "'name.h' file not found".
    string(REPLACE "." "[.]" denied ${ARG_DENIED})
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target ${name})
    set_tests_properties(${name} PROPERTIES
        PASS_REGULAR_EXPRESSION "${denied}'?(: No such file or directory| file not found)"
        RESOURCE_LOCK korvela_build_tree TIMEOUT 120)
endfunction()
