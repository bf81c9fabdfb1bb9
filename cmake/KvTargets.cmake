# Helpers that turn the folder layout into targets, so a new source, test,
# fuzz target or benchmark only needs a file in the right folder.

function(kv_library name)
  set(sources "")
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(empty ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// nothing in this library yet\n")
    endif()
    set(sources ${empty})
  endif()
  add_library(${name} ${KV_LIBRARY_KIND} ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# A program of the install tree: build/game/<folder>/<name>.
function(kv_program target dir folder lib)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${lib})
  # The dynamic symbol table lets the crash report name the functions.
  set_target_properties(${target} PROPERTIES
    ENABLE_EXPORTS ON
    OUTPUT_NAME ${target}
    RUNTIME_OUTPUT_DIRECTORY ${KV_GAME_DIR}/${folder})
endfunction()

# Copy the bundled text data into the install tree on every build (it is small;
# generated binary assets are written straight into the tree by their tools).
function(kv_stage_data from to)
  add_custom_target(stage_data ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${to}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${from} ${to}
    COMMENT "Staging game data into ${to}")
endfunction()

# Every tests/<folder>/<Name>Test.cpp is one test program. A line
# "// ctest-labels: display audio" in the file sets its CTest labels.
# tests/support/*.cpp is shared by all of them.
function(kv_tests root)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/support/*.cpp)
  add_library(kv_testsupport STATIC ${support} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(kv_testsupport PUBLIC kv_shellgame kv_simgame kv_engine kv_port GTest::gtest GTest::gmock)
  target_include_directories(kv_testsupport PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/${root})
  target_compile_definitions(kv_testsupport PUBLIC
    KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KV_BINARY_DIR="${CMAKE_BINARY_DIR}" KV_GAME_DIR="${KV_GAME_DIR}")

  set(home ${CMAKE_BINARY_DIR}/testhome)
  set(env
    "XDG_CONFIG_HOME=${home}/config" "XDG_CACHE_HOME=${home}/cache"
    "XDG_DATA_HOME=${home}/data" "XDG_STATE_HOME=${home}/state"
    "XDG_RUNTIME_DIR=${home}/run" "ALSOFT_DRIVERS=null" "KV_NO_VIEWER=1")
  file(MAKE_DIRECTORY ${home}/run)

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/*Test.cpp)
  foreach(src IN LISTS tests)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/${root} ${src})
    get_filename_component(folder ${rel} DIRECTORY)
    get_filename_component(base ${rel} NAME_WE)
    string(REPLACE "/" "_" folder "${folder}")
    set(exe test_${folder}_${base})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE kv_testsupport GTest::gtest_main)
    set_target_properties(${exe} PROPERTIES ENABLE_EXPORTS ON)
    # Each test program carries the whole game, so the debug information is
    # most of a build tree; the tests are linked without it unless asked
    # (the sanitizer build keeps it for its reports' lines).
    if(NOT KV_SANITIZE AND NOT KV_TEST_DEBUG_INFO)
      target_link_options(${exe} PRIVATE -Wl,--strip-debug)
    endif()
    file(STRINGS ${src} labelLine REGEX "^// ctest-labels:" LIMIT_COUNT 1)
    set(labels ${folder})
    if(labelLine)
      string(REGEX REPLACE "^// ctest-labels:[ ]*" "" extra "${labelLine}")
      string(REPLACE " " ";" extra "${extra}")
      list(APPEND labels ${extra})
    endif()
    # End-to-end tests run the staged programs.
    if("e2e" IN_LIST labels)
      add_dependencies(${exe} Sim Shell Configure stage_data machine_keys)
    endif()
    # SDL loads and unloads X11 and GL driver modules whose allocations the
    # leak checker can then no longer name, so display tests are checked for
    # memory errors but not for leaks.
    set(testEnv ${env})
    if(KV_SANITIZE AND "display" IN_LIST labels)
      list(APPEND testEnv "ASAN_OPTIONS=detect_leaks=0")
    endif()
    # gtest_discover_tests flattens list-valued properties, so the labels and
    # the environment are set by a second include file once the cases are known.
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      TEST_LIST ${exe}_TESTS)
    # Files are opened exclusively, also against other processes, so tests
    # that read the same staged or bundled game files take turns: a line
    # "// ctest-resource-lock: NAME" makes them share one CTest lock.
    file(STRINGS ${src} lockLine REGEX "^// ctest-resource-lock:" LIMIT_COUNT 1)
    set(lockProperty "")
    if(lockLine)
      string(REGEX REPLACE "^// ctest-resource-lock:[ ]*" "" lockName "${lockLine}")
      # Several locks stand separated by ';' ("game-data;desktop-input").
      string(REPLACE "\\;" ";" lockName "${lockName}")
      set(lockProperty " RESOURCE_LOCK \"${lockName}\"")
    endif()
    set(props ${CMAKE_BINARY_DIR}/${exe}_props.cmake)
    file(WRITE ${props} "if(${exe}_TESTS)\n  set_tests_properties(\${${exe}_TESTS} PROPERTIES LABELS \"${labels}\" ENVIRONMENT \"${testEnv}\"${lockProperty})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
  endforeach()
endfunction()

# Every fuzz/<name>.cpp defines LLVMFuzzerTestOneInput. With clang and
# KV_LIBFUZZER it links libFuzzer; otherwise a small driver feeds it every file
# of fuzz/corpus/<name>/. Either way CTest runs the seed corpus.
# `fuzzers` builds them all (what `make fuzz` runs).
function(kv_fuzzers root)
  file(GLOB targets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/*.cpp)
  add_custom_target(fuzzers)
  foreach(src IN LISTS targets)
    get_filename_component(name ${src} NAME_WE)
    set(exe fuzz_${name})
    if(KV_LIBFUZZER)
      add_executable(${exe} ${src})
      target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
      set(args -runs=0)
    else()
      add_executable(${exe} ${src} ${CMAKE_SOURCE_DIR}/${root}/support/StandaloneFuzzMain.cpp)
      set(args "")
      # Run only on their seed corpora here, the hundred-odd fuzz programs are
      # linked without debug information like the tests (libFuzzer's own
      # build keeps it for its findings' stacks).
      if(NOT KV_SANITIZE AND NOT KV_TEST_DEBUG_INFO)
        target_link_options(${exe} PRIVATE -Wl,--strip-debug)
      endif()
    endif()
    target_link_libraries(${exe} PRIVATE kv_shellgame kv_simgame kv_engine kv_port)
    target_compile_definitions(${exe} PRIVATE KV_GAME_DIR="${KV_GAME_DIR}")
    add_dependencies(fuzzers ${exe})
    # Some readers run on the staged game's data (unit files beside their
    # systems and models, the multiplayer scenarios).
    if(TARGET stage_data)
      add_dependencies(${exe} stage_data)
    endif()
    set(corpus ${CMAKE_SOURCE_DIR}/${root}/corpus/${name})
    add_test(NAME fuzz_corpus_${name} COMMAND ${exe} ${args} ${corpus}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(fuzz_corpus_${name} PROPERTIES LABELS fuzz
      ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testhome/config;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/testhome/cache;XDG_STATE_HOME=${CMAKE_BINARY_DIR}/testhome/state;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/testhome/data;KV_NO_VIEWER=1")
  endforeach()
endfunction()

# Every bench/<name>.cpp is one Google Benchmark program.
function(kv_benchmarks root)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/*.cpp)
  foreach(src IN LISTS benches)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE kv_shellgame kv_simgame kv_engine kv_port
      benchmark::benchmark benchmark::benchmark_main)
    target_compile_definitions(${name} PRIVATE KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KV_BINARY_DIR="${CMAKE_BINARY_DIR}"
      KV_GAME_DIR="${KV_GAME_DIR}")
    # Header-only scene set-ups shared with the tests (tests/support).
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    if(TARGET PkgConfig::INIH)
      target_link_libraries(${name} PRIVATE PkgConfig::INIH)
      target_compile_definitions(${name} PRIVATE KV_HAVE_INIH=1)
    endif()
  endforeach()
endfunction()
