# Helpers shared by every subsystem's CMakeLists.

# kitra_add_test(<name> SOURCES ... [LIBS ...])
# A GoogleTest executable whose tests are registered with ctest.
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
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${timeout})
endfunction()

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
