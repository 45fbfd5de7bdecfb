# vantor_target_defaults(target): the language level, warnings, sanitizer settings and the
# extra build flags (VANTOR_COMPILE_FLAGS, VANTOR_LINK_FLAGS) every target of the project
# shares.
separate_arguments(vantor_compile_flags UNIX_COMMAND "${VANTOR_COMPILE_FLAGS}")
separate_arguments(vantor_link_flags UNIX_COMMAND "${VANTOR_LINK_FLAGS}")

function(vantor_target_defaults target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion -Werror=return-type)
    target_compile_definitions(${target} PRIVATE QT_NO_CONTEXTLESS_CONNECT QT_NO_KEYWORDS)
    target_compile_options(${target} PRIVATE ${vantor_compile_flags})
    target_link_options(${target} PRIVATE ${vantor_link_flags})
    if(VANTOR_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined
                                                 -fno-sanitize-recover=all -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# vantor_add_test(area.topic SOURCES files... LIBRARIES targets... [LABELS labels...]
#                 [ENVIRONMENT VAR=value...])
# A Qt Test executable registered with CTest as area.topic (the folder under tests/, then
# what it tests). The executable is topicTest, named like its main source, topicTest.cpp.
# Widget tests run on the offscreen platform with a pinned locale, so they need no display
# and read the same everywhere.
function(vantor_add_test name)
    if(NOT name MATCHES "^[a-z0-9]+\\.([A-Za-z0-9_]+)$")
        message(FATAL_ERROR "vantor_add_test: name ${name} is not of the form area.topic")
    endif()
    set(target ${CMAKE_MATCH_1}Test)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    vantor_target_defaults(${target})
    target_link_libraries(${target} PRIVATE Qt6::Test ${ARG_LIBRARIES})
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;${ARG_ENVIRONMENT}")
endfunction()
