# Profile-guided optimisation of the library and the module (QX_PGO, GCC).
#
# A first build of the same sources, compiled to count what runs, lives in
# pgo-train/ under the build tree; scripts/pgo_train.py then runs its module
# over every recorded payload, and the library and the module of this build
# compile with the counts it left in pgo-profile/. The counts only steer the
# compiler (which code is laid out together, inlined, kept out of the way),
# never what the code does. The first build and the training run again at
# every build, and each object compiles with the profile of its own sources.
# Code the training never ran is optimised as it would be without a profile.
#
# The profile's files are named after the objects' paths below their build
# tree (-fprofile-prefix-path), which are the same in both trees.

set(QX_PGO_DATA ${PROJECT_SOURCE_DIR}/tests/data/recorded)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(STATUS "QX_PGO: GCC only; building without a profile")
  return()
endif()
if(NOT EXISTS ${QX_PGO_DATA})
  message(STATUS "QX_PGO: no recorded payloads to train on; building without a profile")
  return()
endif()

include(ExternalProject)
# The training build installs nothing; newer CMake asks which install prefix
# its default configure step passes.
if(POLICY CMP0225)
  cmake_policy(SET CMP0225 NEW)
endif()
set(QX_PGO_TREE ${PROJECT_BINARY_DIR}/pgo-train)
set(QX_PGO_PROFILE ${PROJECT_BINARY_DIR}/pgo-profile)
ExternalProject_Add(qx_pgo_training
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${QX_PGO_TREE}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DQX_BUILD_MODULE=ON -DQX_BUILD_TESTS=OFF -DQX_PGO=OFF
             -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} -DPython_EXECUTABLE=${Python_EXECUTABLE}
             "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS} -fprofile-generate=${QX_PGO_PROFILE} \
-fprofile-prefix-path=${QX_PGO_TREE} -fprofile-update=single"
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)
# Counts add up across runs: each training starts from none.
ExternalProject_Add_Step(qx_pgo_training train
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QX_PGO_PROFILE}
  COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${QX_PGO_TREE}/python ${Python_EXECUTABLE}
          ${PROJECT_SOURCE_DIR}/scripts/pgo_train.py ${QX_PGO_DATA}
  COMMENT "Training the counting module on the recorded payloads"
  DEPENDEES build
  DEPENDERS install
  ALWAYS ON)

foreach(target quorvintalex_lib _quorvintalex)
  add_dependencies(${target} qx_pgo_training)
  target_compile_options(${target} PRIVATE -fprofile-use=${QX_PGO_PROFILE} -fprofile-prefix-path=${PROJECT_BINARY_DIR}
                                           -fprofile-partial-training -Wno-missing-profile)
endforeach()
