# Profile-guided optimisation of the library and the module (QX_PGO, GCC).
#
# A first build of the same sources, compiled to count what runs, lives in
# pgo-train/ under the build tree; scripts/pgo_train.py then runs its module
# over payloads of the script's own making (none of them one that bench/
# times), and the library and the module of this build compile with the
# counts it left in pgo-profile/. The counts only steer the compiler (which
# code is laid out together, inlined, kept out of the way), never what the
# code does. Code the training never ran is optimised as it would be without
# a profile.
#
# Every build brings the first build up to date (its own build step compiles
# only the files that changed), and the training runs again only when that
# build's module or the training script changed. An object of this build
# compiles again when its own sources change, with the counts of the latest
# training; the others keep the counts they were compiled with. A fresh
# build, as pip's is, compiles every object with the counts of one training.
#
# The profile's files are named after the objects' paths below their build
# tree (-fprofile-prefix-path), which are the same in both trees.

set(QX_PGO_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/pgo_train.py)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(STATUS "QX_PGO: GCC only; building without a profile")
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
# The counting module. Its build step runs at every build; when that step
# leaves the module as it was, the training below does not run.
get_target_property(QX_PGO_MODULE_SUFFIX _quorvintalex SUFFIX)
set(QX_PGO_MODULE ${QX_PGO_TREE}/python/_quorvintalex${QX_PGO_MODULE_SUFFIX})
ExternalProject_Add(qx_pgo_training
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${QX_PGO_TREE}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DQX_BUILD_MODULE=ON -DQX_BUILD_TESTS=OFF -DQX_PGO=OFF
             -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} -DPython_EXECUTABLE=${Python_EXECUTABLE}
             "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS} -fprofile-generate=${QX_PGO_PROFILE} \
-fprofile-prefix-path=${QX_PGO_TREE} -fprofile-update=single"
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${QX_PGO_MODULE}
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)
# Counts add up across runs: each training starts from none.
set(QX_PGO_STAMP ${PROJECT_BINARY_DIR}/pgo-trained.stamp)
add_custom_command(OUTPUT ${QX_PGO_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QX_PGO_PROFILE}
  COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${QX_PGO_TREE}/python ${Python_EXECUTABLE} ${QX_PGO_SCRIPT}
  COMMAND ${CMAKE_COMMAND} -E touch ${QX_PGO_STAMP}
  DEPENDS ${QX_PGO_MODULE} ${QX_PGO_SCRIPT} qx_pgo_training
  COMMENT "Training the counting module on scripts/pgo_train.py's payloads"
  VERBATIM)
add_custom_target(qx_pgo_profile DEPENDS ${QX_PGO_STAMP})

# GCC's flow-sensitive warnings follow its inlining, which the counts move:
# with them, g++ 12 warns of a std::optional member of one variant alternative
# "maybe uninitialized" where another alternative is moved, and of a write or
# a read beyond a short string's buffer in `"text" + std::string(...)`, on
# paths the code cannot take. The build without the profile (QX_PGO=OFF)
# keeps these warnings.
foreach(target quorvintalex_lib _quorvintalex)
  add_dependencies(${target} qx_pgo_profile)
  target_compile_options(${target} PRIVATE -fprofile-use=${QX_PGO_PROFILE} -fprofile-prefix-path=${PROJECT_BINARY_DIR}
                                           -fprofile-partial-training -Wno-missing-profile
                                           -Wno-maybe-uninitialized -Wno-array-bounds -Wno-stringop-overflow)
endforeach()
