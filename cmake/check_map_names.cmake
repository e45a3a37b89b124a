# CTest "map_names": every name the system keeps and that the code declares is in docs/map.md, in
# backticks, so the map cannot fall behind the code. Checked are
#   - the reflected classes: a class or struct with Q_OBJECT or Q_GADGET declared outside any
#     namespace (its class name is the name in files, logs and the inspector);
#   - the logger names registered by a literal: zorvCFG("name"), bind("name") (the master logger)
#     and the strings of a ...LoggerNames[] = {...} array.
# Only the library folders (KQ_SOURCE_DIRS) are read, not tests/.
#
#   cmake -DKQ_MANIFEST=<build>/kq_layering_manifest.cmake [-DKQ_MAP=<file>] -P check_map_names.cmake
#
# The manifest (written by cmake/Layering.cmake) gives KQ_ROOT and KQ_SOURCE_DIRS.

include("${KQ_MANIFEST}")
if(NOT KQ_MAP)
  set(KQ_MAP "${KQ_ROOT}/docs/map.md")
endif()
if(NOT EXISTS "${KQ_MAP}")
  message(FATAL_ERROR "map_names: ${KQ_MAP} does not exist")
endif()
file(READ "${KQ_MAP}" map)

set(files "")
foreach(dir IN LISTS KQ_SOURCE_DIRS)
  file(GLOB_RECURSE found "${KQ_ROOT}/${dir}/*.h" "${KQ_ROOT}/${dir}/*.cpp")
  list(APPEND files ${found})
endforeach()
list(REMOVE_DUPLICATES files)
list(SORT files)

set(missing 0)
# Reports `name` (declared in `file` as `what`) unless the map has it in backticks.
function(_kq_expect name what file)
  string(FIND "${map}" "`${name}`" at)
  if(at EQUAL -1)
    file(RELATIVE_PATH rel "${KQ_ROOT}" "${file}")
    message(SEND_ERROR "map_names: ${what} `${name}` (${rel}) is not in docs/map.md")
    math(EXPR n "${missing} + 1")
    set(missing ${n} PARENT_SCOPE)
  endif()
endfunction()

set(checked_classes 0)
set(checked_loggers 0)
foreach(file IN LISTS files)
  file(READ "${file}" text)
  # A list-safe copy: ";" and brackets would split or glue list elements.
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")

  # Logger names given as literals.
  string(REGEX MATCHALL "(zorvCFG|bind)\\(\"[^\"]+\"" calls "${text}")
  string(REGEX MATCHALL "LoggerNames\\(\\) *= *{[^}]*}" arrays "${text}")
  set(names "")
  foreach(call IN LISTS calls)
    string(REGEX REPLACE "^[a-zA-Z]+\\(\"([^\"]+)\"$" "\\1" name "${call}")
    list(APPEND names "${name}")
  endforeach()
  foreach(array IN LISTS arrays)
    string(REGEX MATCHALL "\"[^\"]+\"" quoted "${array}")
    foreach(q IN LISTS quoted)
      string(REPLACE "\"" "" name "${q}")
      list(APPEND names "${name}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  foreach(name IN LISTS names)
    _kq_expect("${name}" "logger name" "${file}")
    math(EXPR checked_loggers "${checked_loggers} + 1")
  endforeach()

  # Reflected classes: follow the braces to know which namespace a class head stands in. String
  # and char literals and line comments go first, their braces are no code.
  if(NOT text MATCHES "\n[ \t]+Q_(OBJECT|GADGET)")
    continue()
  endif()
  string(REGEX REPLACE "\"([^\"\\\\\n]|\\\\.)*\"" "\"\"" code "${text}")
  string(REGEX REPLACE "'([^'\\\\\n]|\\\\.)'" "' '" code "${code}")
  string(REGEX REPLACE "//[^\n]*" "" code "${code}")
  string(REGEX MATCHALL
         "namespace[ \t]*[A-Za-z_:]*[ \t]*{|{|}|\n(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*|\n[ \t]+Q_(OBJECT|GADGET)"
         tokens "${code}")
  set(depth 0)            # open braces
  set(namespaces "")      # the brace depths at which the open namespaces began
  set(current "")         # the last class head seen outside any namespace
  foreach(token IN LISTS tokens)
    if(token MATCHES "^namespace")
      list(APPEND namespaces ${depth})
      math(EXPR depth "${depth} + 1")
    elseif(token STREQUAL "{")
      math(EXPR depth "${depth} + 1")
    elseif(token STREQUAL "}")
      math(EXPR depth "${depth} - 1")
      list(LENGTH namespaces open)
      if(open GREATER 0)
        list(GET namespaces -1 top)
        if(top EQUAL depth)
          list(REMOVE_AT namespaces -1)
        endif()
      endif()
    elseif(token MATCHES "^\n(class|struct)[ \t]+([A-Za-z0-9_]+)")
      set(current "")
      list(LENGTH namespaces open)
      if(open EQUAL 0 AND depth EQUAL 0)
        set(current "${CMAKE_MATCH_2}")
      endif()
    elseif(NOT current STREQUAL "")
      _kq_expect("${current}" "reflected class" "${file}")
      math(EXPR checked_classes "${checked_classes} + 1")
      set(current "")
    endif()
  endforeach()
  if(NOT depth EQUAL 0)
    file(RELATIVE_PATH rel "${KQ_ROOT}" "${file}")
    message(FATAL_ERROR "map_names: the braces of ${rel} do not balance; this check cannot tell "
                        "its namespaces apart")
  endif()
endforeach()

if(checked_classes EQUAL 0 OR checked_loggers EQUAL 0)
  message(FATAL_ERROR "map_names: found ${checked_classes} reflected classes and "
                      "${checked_loggers} logger names: the scan is broken")
endif()
if(missing GREATER 0)
  message(FATAL_ERROR "map_names: ${missing} name(s) missing from docs/map.md")
endif()
message(STATUS "map_names: ${checked_classes} reflected classes and ${checked_loggers} logger "
               "names, all in docs/map.md")
