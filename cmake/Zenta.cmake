# Build habits shared by every target of the project.

add_compile_options(
    # Reproducible arithmetic: no fused multiply-add behind our back.
    -ffp-contract=off
    # Locations in exceptions and logs show paths relative to the source tree.
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)

if(ZENTA_SANITIZE)
    add_compile_options(-fsanitize=${ZENTA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${ZENTA_SANITIZE})
endif()

if(ZENTA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "ZENTA_FUZZ needs clang: libFuzzer comes with it")
    endif()
    # Coverage feedback from every layer; the fuzz targets link libFuzzer itself.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

function(zenta_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
    if(ZENTA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# zenta_sources(<out-var> <dir>...): the .cpp files of the given folders, relative to the current one.
function(zenta_sources out)
    set(result)
    foreach(dir IN LISTS ARGN)
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND result ${found})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# zenta_layer(<target> DIRS <folder>... [DEPS <target>...]): one static layer of the library.
function(zenta_layer target)
    cmake_parse_arguments(arg "" "" "DIRS;DEPS" ${ARGN})
    zenta_sources(sources ${arg_DIRS})
    if(NOT sources)
        # Headers only, so far.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
        target_link_libraries(${target} INTERFACE ${arg_DEPS})
        return()
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(${target} PUBLIC ${arg_DEPS})
    zenta_warnings(${target})
endfunction()

# zenta_test(<target> DIRS <folder>... [DEPS <target>...]): one GoogleTest executable run by CTest.
function(zenta_test target)
    cmake_parse_arguments(arg "" "" "DIRS;DEPS" ${ARGN})
    find_package(GTest REQUIRED)
    zenta_sources(sources ${arg_DIRS})
    if(NOT sources)
        return()
    endif()
    add_executable(${target} ${sources})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(${target} PRIVATE ${arg_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    zenta_warnings(${target})
    include(GoogleTest)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
