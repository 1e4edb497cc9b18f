# Profile-guided optimisation of the door (QX_PGO, gcc Release builds). A
# sub-build in pgo-training/ builds the door instrumented, with the same
# compiler and flags, and plays the training games of
# cmake/pgo_training.cmake with it; this build then compiles every library
# the door links, and the door, with the counts those games left. The games
# are on the virtual clock, so the counts are the same every time. Code
# they never ran is optimised as without a profile
# (-fprofile-partial-training), not for size. About 10 % fewer instructions
# a byte sent, for one more build of the door and a second of games. Debug,
# sanitizer, coverage and fuzz builds are never built this way.
option(QX_PGO "Release builds with gcc: optimise the door with the profile of training games" ON)

# The project's libraries the door links, itself among them, at any depth
# (through interface libraries, which compile nothing).
function(qx_door_closure out)
  set(found "")
  set(queue quorixtg)
  while(queue)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(NOT TARGET "${item}" OR item IN_LIST found)
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(imported)
      continue()
    endif()
    list(APPEND found ${item})
    set(properties INTERFACE_LINK_LIBRARIES)
    get_target_property(type ${item} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property ${properties})
      get_target_property(links ${item} ${property})
      if(links)
        list(APPEND queue ${links})
      endif()
    endforeach()
  endwhile()
  set(compiled "")
  foreach(item ${found})
    get_target_property(type ${item} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND compiled ${item})
    endif()
  endforeach()
  set(${out} ${compiled} PARENT_SCOPE)
endfunction()

# The counts are found by each object's path under its build folder, which
# is the same in both builds.
qx_door_closure(QX_DOOR_TARGETS)
set(QX_PGO_PATHS -fprofile-prefix-path=${CMAKE_BINARY_DIR})

if(QX_PGO_TRAINING)
  # In the sub-build: the instrumented door and the games.
  set(QX_PGO_PROFILE ${CMAKE_BINARY_DIR}/profile)
  foreach(target ${QX_DOOR_TARGETS})
    target_compile_options(${target} PRIVATE -fprofile-generate=${QX_PGO_PROFILE} ${QX_PGO_PATHS})
  endforeach()
  add_library(qx_pgo_training_exit OBJECT ${CMAKE_SOURCE_DIR}/cmake/pgo_training_exit.cpp)
  target_link_libraries(quorixtg PRIVATE qx_pgo_training_exit)
  # Every program that links the door's libraries (the question tool too)
  # needs gcov's runtime.
  target_link_options(qx_build INTERFACE -fprofile-generate)
  target_link_options(quorixtg PRIVATE -Wl,--wrap=_Exit)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/profile.stamp
    COMMAND ${CMAKE_COMMAND} -DDOOR=$<TARGET_FILE:quorixtg> -DQUESTIONS=${CMAKE_BINARY_DIR}/QUORIXTG.DAT
            -DPROFILE=${QX_PGO_PROFILE} -DWORK=${CMAKE_BINARY_DIR}/training
            -P ${CMAKE_SOURCE_DIR}/cmake/pgo_training.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/profile.stamp
    DEPENDS quorixtg questions_dat ${CMAKE_BINARY_DIR}/QUORIXTG.DAT
            ${CMAKE_SOURCE_DIR}/cmake/pgo_training.cmake
    COMMENT "Playing the training games with the instrumented door"
    VERBATIM)
  add_custom_target(qx_pgo_profile DEPENDS ${CMAKE_BINARY_DIR}/profile.stamp)
elseif(QX_PGO AND CMAKE_BUILD_TYPE STREQUAL "Release" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
       AND NOT QX_SANITIZE AND NOT QX_COVERAGE AND NOT QX_FUZZ AND NOT QX_FUZZ_REPLAY
       AND NOT CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(QX_PGO_BUILD ${CMAKE_BINARY_DIR}/pgo-training)
  set(QX_PGO_STAMP ${QX_PGO_BUILD}/profile.stamp)
  # The same compiler, flags and hardening as this build: a function
  # compiled otherwise would not match its counts.
  if(CMAKE_GENERATOR MATCHES "Make")
    set(QX_PGO_BUILD_COMMAND $(MAKE) qx_pgo_profile)
  else()
    set(QX_PGO_BUILD_COMMAND ${CMAKE_COMMAND} --build ${QX_PGO_BUILD} --target qx_pgo_profile)
  endif()
  ExternalProject_Add(qx_pgo_training
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${QX_PGO_BUILD}
    PREFIX ${QX_PGO_BUILD}/external
    CMAKE_CACHE_ARGS
      -DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}
      -DCMAKE_CXX_COMPILER:FILEPATH=${CMAKE_CXX_COMPILER}
      -DCMAKE_CXX_FLAGS:STRING=${CMAKE_CXX_FLAGS}
      -DCMAKE_CXX_FLAGS_RELEASE:STRING=${CMAKE_CXX_FLAGS_RELEASE}
      -DCMAKE_EXE_LINKER_FLAGS:STRING=${CMAKE_EXE_LINKER_FLAGS}
      -DQX_HARDEN:BOOL=${QX_HARDEN}
      -DQX_TESTS:BOOL=OFF
      -DQX_BENCH:BOOL=OFF
      -DQX_WEB:BOOL=OFF
      -DQX_PGO:BOOL=OFF
      -DQX_PGO_TRAINING:BOOL=ON
    BUILD_COMMAND ${QX_PGO_BUILD_COMMAND}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${QX_PGO_STAMP}
    INSTALL_COMMAND "")
  # -Wno-missing-profile: an object the door does not link has no counts.
  set(QX_PGO_USE -fprofile-use=${QX_PGO_BUILD}/profile ${QX_PGO_PATHS} -fprofile-partial-training
                 -Wno-missing-profile)
  foreach(target ${QX_DOOR_TARGETS})
    target_compile_options(${target} PRIVATE ${QX_PGO_USE})
    add_dependencies(${target} qx_pgo_training)
    # New counts compile the door again.
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    foreach(source ${sources})
      if(NOT IS_ABSOLUTE ${source})
        set(source ${folder}/${source})
      endif()
      set_property(SOURCE ${source} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
                   ${QX_PGO_STAMP})
    endforeach()
  endforeach()
  target_link_options(quorixtg PRIVATE ${QX_PGO_USE})
endif()
