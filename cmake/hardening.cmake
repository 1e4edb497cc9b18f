# The hardening a distribution builds its programs with: the stack
# protector, libc's fortified calls, position-independent executables and
# relocations read-only and bound at start (full RELRO). The fortified calls
# need the optimiser, and the sanitizer, coverage and fuzz builds keep to
# their own checks. The CTest test programs_hardened holds the programs'
# ELF headers and every product source's compile command to it
# (.ci/check-hardening).
option(QX_HARDEN "Build the programs with a distribution's hardening" ON)
include(CheckPIESupported)
check_pie_supported()
set(QX_HARDENED_PROGRAMS quorixtg quorixtg-questions quorixtg-dropfile quorixtg-topten
                         quorixtg-nearest-ascii)
set(QX_FORTIFY OFF)
if(QX_HARDEN AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT QX_SANITIZE AND NOT QX_COVERAGE
   AND NOT QX_FUZZ)
  set(QX_FORTIFY ON)
endif()
if(QX_HARDEN)
  get_property(QX_LIBRARIES GLOBAL PROPERTY QX_PRODUCT_LIBRARIES)
  foreach(target ${QX_LIBRARIES} qx_text qx_text_apart qx_write_whole qx_questions qx_dropfile
                 qx_topten
                 ${QX_HARDENED_PROGRAMS})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${target} PRIVATE -fstack-protector-strong)
    if(QX_FORTIFY)
      # Undefined first: a distribution's CPPFLAGS may set it already.
      target_compile_options(${target} PRIVATE -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
    endif()
  endforeach()
  foreach(program ${QX_HARDENED_PROGRAMS})
    target_link_options(${program} PRIVATE -Wl,-z,relro -Wl,-z,now)
  endforeach()
  if(QX_TESTS)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(QX_HARDENING_CHECK ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/.ci/check-hardening
        --compile-commands ${CMAKE_BINARY_DIR}/compile_commands.json)
    if(NOT QX_FORTIFY)
      list(APPEND QX_HARDENING_CHECK --no-fortify)
    endif()
    foreach(program ${QX_HARDENED_PROGRAMS})
      list(APPEND QX_HARDENING_CHECK $<TARGET_FILE:${program}>)
    endforeach()
    add_test(NAME programs_hardened COMMAND ${QX_HARDENING_CHECK})
    set_tests_properties(programs_hardened PROPERTIES LABELS ci TIMEOUT 30)
  endif()
endif()
