# Every layer is one static library made of the sources in its folder. The
# folder is globbed so that adding a file needs no edit here; CONFIGURE_DEPENDS
# makes the build notice new files.
#
# Build time: every library and test program precompiles the Qt headers its
# files share (cmake/pch), and with QM_UNITY on its sources are compiled in
# batches, which is what keeps a cold build on a small machine short. WIDGETS
# names a layer whose files may include widget headers.
option(QM_UNITY "Compile each library and test program in batches (unity build)" OFF)
set(QM_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

function(qm_build_speed target pch)
  target_precompile_headers(${target} PRIVATE ${QM_PCH_DIR}/${pch}.h)
  if(QM_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  endif()
endfunction()

# The sources of a library or test program in the calling folder: the whole
# folder (its sub-folders too with rooms), or just the files only names, less
# those exclude names.
function(qm_gather_sources out name rooms only exclude)
  set(glob GLOB)
  if(rooms)
    set(glob GLOB_RECURSE)
  endif()
  if(only)
    set(srcs "")
    foreach(x IN LISTS only)
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${x})
        message(FATAL_ERROR "${name}: ${x} is not in ${CMAKE_CURRENT_SOURCE_DIR}")
      endif()
      list(APPEND srcs ${CMAKE_CURRENT_SOURCE_DIR}/${x})
    endforeach()
  else()
    file(${glob} srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  foreach(x IN LISTS exclude)
    list(FILTER srcs EXCLUDE REGEX "/${x}$")
  endforeach()
  set(${out} "${srcs}" PARENT_SCOPE)
endfunction()

# ROOMS names a layer whose files stand in sub-folders of its folder, one for
# each of its pieces; they still make one library.
#
# ONLY makes the library of just the files named (paths from the folder)
# instead of the whole folder; a layer whose screens and rules are two
# libraries names its rules so, and leaves them out of the screens' library
# with EXCLUDE.
function(qm_layer name)
  cmake_parse_arguments(L "WIDGETS;ROOMS" "" "LIBS;EXCLUDE;ONLY" ${ARGN})
  qm_gather_sources(srcs ${name} "${L_ROOMS}" "${L_ONLY}" "${L_EXCLUDE}")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  if(L_WIDGETS)
    qm_build_speed(${name} widgets)
  else()
    qm_build_speed(${name} core)
  endif()
endfunction()

# One test executable per layer, made of the tests in its folder. The tests
# of one program run in a few shards, one process each, rather than one
# process per test: starting a sanitized Qt program costs about a second, which
# over thousands of tests would be most of the run.
set(QM_TEST_SHARDS 4 CACHE STRING "Processes each test program is split into under CTest")

# A German locale compiled into the build tree, for the test programs that
# run one shard under it: numbers, dates and system messages then come out in
# German unless the program keeps them apart. Compiled from the sources of the
# "locales" package, so no locale need be installed on the machine.
set(QM_TEST_LOCALES ${CMAKE_BINARY_DIR}/locale)
function(qm_german_locale_fixture)
  get_property(added GLOBAL PROPERTY QM_GERMAN_LOCALE_ADDED)
  if(NOT added)
    file(MAKE_DIRECTORY ${QM_TEST_LOCALES})
    add_test(NAME compile_german_locale COMMAND localedef -i de_DE -f UTF-8 ${QM_TEST_LOCALES}/de_DE.UTF-8)
    set_tests_properties(compile_german_locale PROPERTIES FIXTURES_SETUP german_locale)
    set_property(GLOBAL PROPERTY QM_GERMAN_LOCALE_ADDED TRUE)
  endif()
endfunction()

function(qm_tests name)
  # GERMAN: the first shard runs under de_DE.UTF-8 instead of C.UTF-8.
  # ROOMS: the tests stand in sub-folders, mirroring the layer's rooms.
  # ONLY: the program is made of just these files (paths from the folder);
  # EXCLUDE: these files are left out (a program of their own has them).
  cmake_parse_arguments(T "WIDGETS;GERMAN;ROOMS" "" "LIBS;ONLY;EXCLUDE" ${ARGN})
  qm_gather_sources(srcs ${name} "${T_ROOMS}" "${T_ONLY}" "${T_EXCLUDE}")
  if(NOT srcs)
    return() # a layer whose tests are still to be written
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_WIDGETS)
    qm_build_speed(${name} test_widgets)
  else()
    qm_build_speed(${name} test)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;GTEST_TOTAL_SHARDS=${QM_TEST_SHARDS}")
  math(EXPR last "${QM_TEST_SHARDS} - 1")
  if(T_GERMAN)
    qm_german_locale_fixture()
  endif()
  foreach(i RANGE ${last})
    add_test(NAME ${name}.${i} COMMAND ${name} --gtest_brief=1)
    set(locale "LC_ALL=C.UTF-8")
    if(T_GERMAN)
      # Every shard can switch to the German locale; the first starts in it.
      set(locale "LOCPATH=${QM_TEST_LOCALES}")
      if(i EQUAL 0)
        list(APPEND locale "LC_ALL=de_DE.UTF-8")
      else()
        list(APPEND locale "LC_ALL=C.UTF-8")
      endif()
      set_tests_properties(${name}.${i} PROPERTIES FIXTURES_REQUIRED german_locale)
    endif()
    set_tests_properties(${name}.${i} PROPERTIES ENVIRONMENT "${env};${locale};GTEST_SHARD_INDEX=${i}" TIMEOUT 900
                         LABELS ${name})
  endforeach()
endfunction()
