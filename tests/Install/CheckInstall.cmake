# Installs the build in BUILD_DIR into a fresh prefix under WORK_DIR, checks what arrived, then
# builds Host.c against that prefix twice (pkg-config, find_package) and runs both hosts.
# SANITIZE: the sanitizers the library was built with, which its hosts must load first.

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " line)
        message(FATAL_ERROR "failed (${result}): ${line}\n${out}\n${err}")
    endif()
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(libdir ${prefix}/${LIBDIR})
foreach(file ${libdir}/libzenta.so ${libdir}/libzenta.so.1 include/zenta/Zenta.h include/zenta/VeskPrivate.h
        ${libdir}/pkgconfig/zenta.pc ${libdir}/cmake/Zenta/ZentaConfig.cmake
        ${libdir}/cmake/Zenta/ZentaConfigVersion.cmake ${UDEV_DIR}/70-zenta.rules)
    get_filename_component(path ${file} ABSOLUTE BASE_DIR ${prefix})
    if(NOT EXISTS ${path})
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
file(READ ${prefix}/${UDEV_DIR}/70-zenta.rules rule)
if(NOT rule MATCHES "ATTR\\{idVendor\\}==\"0971\", ATTR\\{idProduct\\}==\"2007\", TAG\\+=\"uaccess\"")
    message(FATAL_ERROR "the udev rule does not grant the instrument to the seat:\n${rule}")
endif()

set(host_flags)
if(SANITIZE)
    set(host_flags -fsanitize=${SANITIZE})
endif()

# pkg-config, as a hand-written build would use it.
set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
run(pkg-config --cflags zenta)
string(STRIP "${run_output}" cflags)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
run(pkg-config --libs zenta)
string(STRIP "${run_output}" libs)
separate_arguments(libs UNIX_COMMAND "${libs}")
run(${C_COMPILER} -std=c99 -Wall -Wextra -Wpedantic -Werror ${host_flags} ${cflags}
    ${CMAKE_CURRENT_LIST_DIR}/Host.c -o ${WORK_DIR}/pkgconfig-host ${libs})
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${WORK_DIR}/pkgconfig-host)

# The host asks for the library by its SONAME, so that a later compatible library serves it.
find_program(READELF readelf)
if(READELF)
    run(${READELF} -d ${WORK_DIR}/pkgconfig-host)
    if(NOT run_output MATCHES "Shared library: \\[libzenta\\.so\\.1\\]")
        message(FATAL_ERROR "the host does not need libzenta.so.1:\n${run_output}")
    endif()
endif()

# find_package, as a CMake project would use it.
run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/Package -B ${WORK_DIR}/package-build -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${prefix} "-DHOST_FLAGS=${host_flags}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/package-build)
run(${WORK_DIR}/package-build/host)
message(STATUS "installed copy serves both hosts")
