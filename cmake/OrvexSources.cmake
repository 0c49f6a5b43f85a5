# Sources are collected by folder so that a new file needs no edit here. Per-OS files carry a
# suffix: *_win.* builds on Windows only, *_linux.* / *_posix.* everywhere else.
function(orvex_collect_sources out dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  if(WIN32)
    list(FILTER files EXCLUDE REGEX "_(linux|posix)\\.(cpp|h)$")
  else()
    list(FILTER files EXCLUDE REGEX "_win\\.(cpp|h)$")
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# QML files of the module <uri> below <root>/<subdir>...; a file that starts with "pragma Singleton" is
# registered as one. A document that imports a module waits for every singleton of it that its
# import version shows; two singletons that import their own module would wait for each other
# ("Cyclic dependency detected"). So a singleton that imports its own module is registered at 1.1
# and imports "<uri> 1.0", which shows the C++ types and no such singleton; one that uses another
# of them imports "<uri>" whole, and none of those may use it in turn.
function(orvex_collect_qml out root uri)
  set(files "")
  foreach(subdir IN LISTS ARGN)
    file(GLOB_RECURSE subdir_files CONFIGURE_DEPENDS RELATIVE "${root}" "${root}/${subdir}/*.qml")
    list(APPEND files ${subdir_files})
  endforeach()
  string(REPLACE "." "\\." uri_regex "${uri}")
  foreach(f IN LISTS files)
    file(STRINGS "${root}/${f}" singleton_lines REGEX "^pragma Singleton")
    if(singleton_lines)
      set_source_files_properties("${f}" PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
      file(STRINGS "${root}/${f}" module_imports REGEX "^import ${uri_regex}( 1\\.0)?$")
      if(module_imports)
        set_source_files_properties("${f}" PROPERTIES QT_QML_SOURCE_VERSIONS 1.1)
      endif()
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
