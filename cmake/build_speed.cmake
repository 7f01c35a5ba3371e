# Settings that keep a build cheap; none of them changes what is built.

# A faster linker when one is installed: mold, else lld.
set(TOVRA_LINKER "auto" CACHE STRING "Linker: auto (mold, else lld, else the default), mold, lld or default")
set_property(CACHE TOVRA_LINKER PROPERTY STRINGS auto mold lld default)
if(TOVRA_LINKER STREQUAL "auto")
  find_program(TOVRA_MOLD_PROGRAM mold)
  find_program(TOVRA_LLD_PROGRAM ld.lld)
  if(TOVRA_MOLD_PROGRAM)
    set(_tovra_linker mold)
  elseif(TOVRA_LLD_PROGRAM)
    set(_tovra_linker lld)
  endif()
elseif(NOT TOVRA_LINKER STREQUAL "default")
  set(_tovra_linker ${TOVRA_LINKER})
endif()
if(_tovra_linker)
  add_link_options(-fuse-ld=${_tovra_linker})
  message(STATUS "Linking with ${_tovra_linker}")
endif()

# How much debug information a Debug build carries: full (-g) for a developer
# who debugs, lines (-g1: file and line of each function, for backtraces) or
# none. CI (CI=true) and scripts/test, which nobody debugs, use less.
if(DEFINED ENV{CI} AND "$ENV{CI}")
  set(_tovra_debug_info_default lines)
else()
  set(_tovra_debug_info_default full)
endif()
set(TOVRA_DEBUG_INFO "${_tovra_debug_info_default}" CACHE STRING "Debug information: full, lines or none")
set_property(CACHE TOVRA_DEBUG_INFO PROPERTY STRINGS full lines none)
if(TOVRA_DEBUG_INFO STREQUAL "lines")
  set(_tovra_g -g1)
elseif(TOVRA_DEBUG_INFO STREQUAL "none")
  set(_tovra_g -g0)
endif()
if(_tovra_g)
  foreach(config DEBUG RELWITHDEBINFO)
    string(REGEX REPLACE "(^| )-g[0-9]*( |$)" "\\1${_tovra_g}\\2" CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
  endforeach()
endif()

# ccache, unless another launcher is given (scripts/common.sh sets it up).
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# moc reads only the file it is given. By default automoc hands moc every
# include folder of the target, and moc then preprocesses every header the
# file includes (all of QtTest, QCoro, QtSql...), which costs seconds per file
# and gives the same output: moc needs nothing from other headers for our
# classes (Q_OBJECT, signals, slots, Q_PROPERTY). A small wrapper
# (cmake/moc_alone.sh.in) drops the include folders from moc's command line;
# it is set on every target that uses automoc, once all targets are defined.
# Since moc then depends on the file alone, automoc also reruns less often.
# A class whose moc output needs a macro from another header would need
# TOVRA_LIGHT_MOC=OFF.
option(TOVRA_LIGHT_MOC "Run moc without include folders" ON)
function(tovra_light_moc_targets dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(automoc ${t} AUTOMOC)
    get_target_property(type ${t} TYPE)
    if(automoc AND NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
      set_property(TARGET ${t} PROPERTY AUTOMOC_EXECUTABLE "${TOVRA_LIGHT_MOC_WRAPPER}")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    tovra_light_moc_targets("${sub}")
  endforeach()
endfunction()
function(tovra_light_moc)
  if(NOT TOVRA_LIGHT_MOC OR NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(TOVRA_REAL_MOC Qt6::moc LOCATION)
  set(TOVRA_LIGHT_MOC_WRAPPER "${PROJECT_BINARY_DIR}/tovra-moc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/moc_alone.sh.in" "${TOVRA_LIGHT_MOC_WRAPPER}" @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  tovra_light_moc_targets("${PROJECT_SOURCE_DIR}")
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL tovra_light_moc)

# An existing build reruns automoc only for the files it already knows (with
# Ninja, automoc's stamp depends on the files it read last time), so a file
# that joins a target would get no moc output until a clean build. Call this
# with the target's sources: when their list changes, automoc's stamp goes
# and automoc runs again. A glob with CONFIGURE_DEPENDS reruns CMake when a
# file is added, which brings us here.
function(tovra_autogen_follows_files target)
  string(SHA1 files_hash "${ARGN}")
  if(NOT files_hash STREQUAL "${TOVRA_AUTOGEN_FILES_HASH_${target}}")
    get_target_property(bin ${target} BINARY_DIR)
    file(REMOVE "${bin}/${target}_autogen/timestamp")
    set(TOVRA_AUTOGEN_FILES_HASH_${target} "${files_hash}" CACHE INTERNAL "")
  endif()
endfunction()
