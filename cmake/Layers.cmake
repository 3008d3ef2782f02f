# One library target per layer. Sources are every .cpp under the layer's folders except tests;
# a layer with no sources yet is an interface target, so the layer picture holds from the start.
#
# Tests sit beside their code and are named after it: FooTest.cpp (label unit), FooSceneTest.cpp
# (headless engine, label scene), FooServerTest.cpp (loopback back-end, label server) and
# FooRenderTest.cpp (window under Xvfb, label render). Each layer gets one test program per label.
# ServerTest.cpp alone is the unit test of the class Server, not a loopback test.

set(SKIDLINE_TEST_LABELS unit scene server render)

function(skid_layer name)
    cmake_parse_arguments(LAYER "" "" "DIRS;EXCLUDE;DEPS;SOURCES" ${ARGN})
    set(sources ${LAYER_SOURCES})
    set(tests)
    foreach(dir IN LISTS LAYER_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp")
        foreach(file IN LISTS found)
            # Matched inside the checkout only: the checkout's own path may hold any folder name.
            file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/src ${file})
            set(excluded FALSE)
            foreach(skip IN LISTS LAYER_EXCLUDE)
                string(FIND "${file}" "${CMAKE_SOURCE_DIR}/src/${skip}/" at)
                if(at EQUAL 0)
                    set(excluded TRUE)
                endif()
            endforeach()
            if(excluded)
                # a folder with a target of its own
            elseif(file MATCHES "Test\\.cpp$")
                list(APPEND tests ${file})
            elseif(file MATCHES "Fuzz\\.cpp$" OR relative MATCHES "(^|/)fuzz/")
                # fuzz targets are built by the fuzz setup with clang
            else()
                list(APPEND sources ${file})
            endif()
        endforeach()
    endforeach()

    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
        target_link_libraries(${name} PUBLIC ${LAYER_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${LAYER_DEPS})
    endif()

    foreach(label IN LISTS SKIDLINE_TEST_LABELS)
        set(labelled)
        foreach(file IN LISTS tests)
            get_filename_component(base ${file} NAME_WE)
            set(fileLabel unit)
            if(base MATCHES "SceneTest$")
                set(fileLabel scene)
            elseif(base MATCHES ".ServerTest$")
                set(fileLabel server)
            elseif(base MATCHES "RenderTest$")
                set(fileLabel render)
            endif()
            if(fileLabel STREQUAL label)
                list(APPEND labelled ${file})
            endif()
        endforeach()
        if(labelled)
            skid_test_program(${name}_${label}_tests ${label} ${name} ${labelled})
        endif()
    endforeach()
endfunction()

# A test program over the given sources, its cases discovered into ctest with the given label.
# Render tests need an X display: the program runs as one ctest test under a private Xvfb server
# with Mesa's software renderer (tests/run-under-xvfb), whatever display the caller has.
function(skid_test_program program label library)
    add_executable(${program} ${ARGN})
    target_link_libraries(${program} PRIVATE ${library} skid_testing GTest::gmock_main)
    if(label STREQUAL "render")
        add_test(NAME ${program} COMMAND ${CMAKE_SOURCE_DIR}/tests/run-under-xvfb $<TARGET_FILE:${program}>
            WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
        # The whole game runs on the desktop device, whose region follows the locale: pinned to one
        # outside the consent regions, so the consent popup is not part of these pictures.
        set_tests_properties(${program} PROPERTIES LABELS ${label} TIMEOUT 300
            ENVIRONMENT_MODIFICATION "LANG=set:en_US.UTF-8;LC_ALL=unset:;LC_MESSAGES=unset:")
        return()
    endif()
    # A caller may pin the cases' environment (ctest's ENVIRONMENT_MODIFICATION form) through
    # SKID_TEST_ENVIRONMENT, set around the call.
    set(environment)
    if(SKID_TEST_ENVIRONMENT)
        set(environment ENVIRONMENT_MODIFICATION "${SKID_TEST_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${program}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS ${label} TIMEOUT 300 ${environment}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
endfunction()
