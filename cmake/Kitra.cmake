# Helpers shared by every subsystem's CMakeLists.

# kitra_add_test(<name> SOURCES ... [LIBS ...])
# A GoogleTest executable whose tests are registered with ctest as <name>.<Suite>.<Case>, so that
# "ctest -R <name>" runs one program's tests.
function(kitra_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kitra_testing GTest::gtest GTest::gmock GTest::gtest_main)
  # A test that starts LibreOffice (the peer of the office files) may take minutes on a loaded machine.
  set(timeout 300)
  foreach(f IN LISTS T_SOURCES)
    file(READ "${f}" source)
    if(source MATCHES "KITRA_REQUIRE_LIBREOFFICE")
      set(timeout 900)
    endif()
  endforeach()
  # Under the sanitizers every process starts and runs about three times slower.
  if(KITRA_SANITIZE)
    math(EXPR timeout "${timeout} * 3")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_PREFIX "${name}."
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${timeout})
  kitra_test_program(${name})
endfunction()

# kitra_test_program(<target>): lists a test program in test-programs.txt of the build folder, which
# "tools/dev.sh test PATTERN" builds and runs by name.
function(kitra_test_program target)
  set_property(GLOBAL APPEND PROPERTY KITRA_TEST_PROGRAMS ${target})
endfunction()

# The build folder's lists, written once every folder is configured:
#   test-programs.txt  every test program (kitra_test_program)
#   benchmarks.txt     every benchmark for "tools/dev.sh bench" (Google Benchmark programs and timed tool
#                      runs): each program built from a bench/ folder, as its path under the build folder
function(kitra_write_lists)
  get_property(tests GLOBAL PROPERTY KITRA_TEST_PROGRAMS)
  list(SORT tests)
  list(JOIN tests "\n" text)
  file(WRITE "${CMAKE_BINARY_DIR}/test-programs.txt.in" "${text}\n")
  configure_file("${CMAKE_BINARY_DIR}/test-programs.txt.in" "${CMAKE_BINARY_DIR}/test-programs.txt" COPYONLY)
  set(benches "")
  set(dirs "${CMAKE_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(NOT type STREQUAL "EXECUTABLE")
        continue()
      endif()
      get_target_property(sources ${t} SOURCES)
      list(GET sources 0 first)
      if(dir MATCHES "/bench$" OR first MATCHES "^bench/")
        get_target_property(bin ${t} BINARY_DIR)
        file(RELATIVE_PATH rel "${CMAKE_BINARY_DIR}" "${bin}/${t}")
        list(APPEND benches "${rel}")
      endif()
    endforeach()
  endwhile()
  list(JOIN benches "\n" text)
  file(WRITE "${CMAKE_BINARY_DIR}/benchmarks.txt.in" "${text}\n")
  configure_file("${CMAKE_BINARY_DIR}/benchmarks.txt.in" "${CMAKE_BINARY_DIR}/benchmarks.txt" COPYONLY)
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL kitra_write_lists)

# kitra_version(<target> [FILE_VERSION a.b.c.d] [DESCRIPTION text] [ORIGINAL_FILENAME name])
# Embeds the version block in the ".kitra_version" section of the target's own file;
# win::GetFileVersionInfo reads it back.
function(kitra_version target)
  cmake_parse_arguments(V "" "FILE_VERSION;DESCRIPTION;ORIGINAL_FILENAME;PRODUCT_VERSION" "" ${ARGN})
  if(NOT V_FILE_VERSION)
    set(V_FILE_VERSION "${PROJECT_VERSION}.1")
  endif()
  if(NOT V_PRODUCT_VERSION)
    set(V_PRODUCT_VERSION "${V_FILE_VERSION}")
  endif()
  if(NOT V_DESCRIPTION)
    set(V_DESCRIPTION "${target}")
  endif()
  if(NOT V_ORIGINAL_FILENAME)
    set(V_ORIGINAL_FILENAME "${target}")
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.c")
  file(WRITE "${out}.in"
"/* generated */\n__attribute__((section(\".kitra_version\"), used))\nstatic const char kitra_version_block[] =\n"
"  \"FileVersion=${V_FILE_VERSION}\\n\"\n"
"  \"ProductVersion=${V_PRODUCT_VERSION}\\n\"\n"
"  \"CompanyName=Brismoor\\n\"\n"
"  \"ProductName=Kitra\\n\"\n"
"  \"FileDescription=${V_DESCRIPTION}\\n\"\n"
"  \"InternalName=${target}\\n\"\n"
"  \"OriginalFilename=${V_ORIGINAL_FILENAME}\\n\"\n"
"  \"LegalCopyright=Copyright (C) Brismoor\\n\";\n")
  configure_file("${out}.in" "${out}" COPYONLY)
  target_sources(${target} PRIVATE "${out}")
endfunction()

# kitra_exported_library(<target> DEF <file.def> SOURCES ... [LIBS ...])
# A shared object that exports exactly the names of its .def file (C linkage) and carries the
# ordinal table in its ".kitra_ordinals" section, so that callers can bind by name or by ordinal.
function(kitra_exported_library target)
  cmake_parse_arguments(L "" "DEF" "SOURCES;LIBS" ${ARGN})
  get_filename_component(def "${L_DEF}" ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${def}")
  file(STRINGS "${def}" lines)
  set(names "")
  set(table "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]+@([0-9]+)")
      list(APPEND names "${CMAKE_MATCH_1}")
      string(APPEND table "  \"${CMAKE_MATCH_2} ${CMAKE_MATCH_1}\\n\"\n")
    endif()
  endforeach()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
  set(body "{\n  global:\n")
  foreach(n IN LISTS names)
    string(APPEND body "    ${n};\n")
  endforeach()
  string(APPEND body "  local: *;\n};\n")
  # written through a copy that changes the file only when its text does: a configure of an unchanged
  # tree relinks nothing (a library relinked under a running test is a truncated file to it)
  file(WRITE "${script}.in" "${body}")
  configure_file("${script}.in" "${script}" COPYONLY)
  set(ords "${CMAKE_CURRENT_BINARY_DIR}/${target}_ordinals.c")
  file(WRITE "${ords}.in" "/* generated */\n__attribute__((section(\".kitra_ordinals\"), used))\nstatic const char kitra_ordinal_table[] =\n${table}  \"\";\n")
  configure_file("${ords}.in" "${ords}" COPYONLY)
  add_library(${target} SHARED ${L_SOURCES} "${ords}")
  target_link_libraries(${target} PRIVATE ${L_LIBS})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
  # clang links the sanitizer runtimes into programs only: a library's references to them stay open.
  if(NOT (KITRA_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
  set_target_properties(${target} PROPERTIES LINK_DEPENDS "${script}")
endfunction()

# kitra_glob_tests(<prefix> DIR <dir> LIBS ...)
# One test executable per <dir>/*_test.cpp, named <prefix>_<file stem>.
function(kitra_glob_tests prefix)
  cmake_parse_arguments(G "" "DIR" "LIBS" ${ARGN})
  if(NOT G_DIR)
    set(G_DIR tests)
  endif()
  file(GLOB files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${G_DIR}/*_test.cpp")
  foreach(f IN LISTS files)
    get_filename_component(stem "${f}" NAME_WE)
    kitra_add_test(${prefix}_${stem} SOURCES "${f}" LIBS ${G_LIBS})
  endforeach()
endfunction()
