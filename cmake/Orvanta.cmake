# One static library per folder: every .cpp below DIR, folders of their own
# libraries excluded by listing them as EXCLUDE. TOP_LEVEL takes the folder's
# own files only, for a folder whose subfolders are all libraries of their own
# (Classes/FunctionPanes: the pane framework, with Edit, Tools, ... below it).
function(orvanta_library NAME DIR)
  cmake_parse_arguments(ARG "TOP_LEVEL" "" "DEPS;EXCLUDE" ${ARGN})
  if(ARG_TOP_LEVEL)
    file(GLOB sources CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${DIR}/*.cpp ${CMAKE_SOURCE_DIR}/${DIR}/*.h)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${DIR}/*.cpp ${CMAKE_SOURCE_DIR}/${DIR}/*.h)
  endif()
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ex}/")
  endforeach()
  add_library(${NAME} STATIC ${sources})
  target_include_directories(${NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${NAME} PUBLIC ${ARG_DEPS})
  # A library that links widgets, itself or through a dependency, gets the
  # user interface's precompiled headers; the others the model layers'.
  set(ui OFF)
  foreach(dep ${ARG_DEPS})
    if(dep STREQUAL "Qt6::Widgets")
      set(ui ON)
    elseif(TARGET ${dep})
      get_target_property(dep_ui ${dep} ORVANTA_UI)
      if(dep_ui)
        set(ui ON)
      endif()
    endif()
  endforeach()
  set_target_properties(${NAME} PROPERTIES ORVANTA_UI ${ui})
  if(ui)
    # The user interface is glue over Qt, driven by events: -O2 costs a third
    # of its build time and gains nothing a user sees. The model, the store
    # and the import keep -O2; their speed is what the benchmarks measure.
    target_compile_options(${NAME} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
    orvanta_precompile(${NAME} UiPch.h PlatformUI)
  else()
    orvanta_precompile(${NAME} CorePch.h PlatformBase)
  endif()
endfunction()

# Precompiled headers (cmake/pch/): the Qt headers nearly every file includes
# are parsed once instead of once per unity batch. Making one costs about as
# much as compiling a batch, so each kind is made once, by its OWNER target,
# and the other targets of that kind reuse it (they share its compile flags:
# optimisation, standard, definitions).
function(orvanta_precompile NAME HEADER OWNER)
  if(NOT ORVANTA_PRECOMPILED_HEADERS)
    return()
  endif()
  # The meta-object code is compiled in the sources' unity batches; what is
  # left in the generated file is compiled without loading the header.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${NAME}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  if("${NAME}" STREQUAL "${OWNER}")
    target_precompile_headers(${NAME} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/${HEADER})
  else()
    target_precompile_headers(${NAME} REUSE_FROM ${OWNER})
  endif()
endfunction()

# One GoogleTest executable per library: every .cpp in tests/DIR, with the
# shared headless test main of KIND (Base or UI).
function(orvanta_test NAME DIR KIND)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${DIR}/*.cpp)
  if(NOT sources)
    return() # a library whose tests are still to come
  endif()
  add_executable(${NAME} ${sources})
  target_link_libraries(${NAME} PRIVATE TestSupport${KIND} ${ARG_DEPS} GTest::gtest GTest::gmock)
  orvanta_test_code(${NAME} ${KIND})
  orvanta_use_allocator(${NAME})
  add_test(NAME ${NAME} COMMAND ${NAME})
  set_tests_properties(${NAME} PROPERTIES TIMEOUT 600)
endfunction()

# Every program runs on the same allocator: jemalloc with its settings
# (Platform/Allocator), unless ORVANTA_JEMALLOC is off.
# The settings are compiled once (OrvantaAllocator, an object library: its
# object is linked into every program, as the allocator reads the symbol).
function(orvanta_use_allocator TARGET)
  if(ORVANTA_JEMALLOC)
    if(NOT TARGET OrvantaAllocator)
      add_library(OrvantaAllocator OBJECT ${CMAKE_SOURCE_DIR}/Platform/Allocator/MallocSettings.cpp)
      set_target_properties(OrvantaAllocator PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
    endif()
    target_link_libraries(${TARGET} PRIVATE OrvantaAllocator ${JEMALLOC_LIBRARY})
  endif()
endfunction()

# Test code is compiled without optimisation: the code under test lives in the
# libraries, built as shipped, while the tests' own bodies (many test macros,
# little work) took half the build's time to optimise. KIND picks the
# precompiled headers (Base: the model layers', UI: the user interface's).
function(orvanta_test_code TARGET KIND)
  target_compile_options(${TARGET} PRIVATE -O0)
  if(KIND STREQUAL "UI")
    orvanta_precompile(${TARGET} UiTestPch.h TestSupportUI)
  else()
    orvanta_precompile(${TARGET} CoreTestPch.h TestSupportBase)
  endif()
endfunction()
