# Precompiled headers for the heavy library headers (nlohmann-json, Boost.Asio/Beast,
# GoogleTest). Each kind is precompiled once per build in a small host target and reused by
# every target (REUSE_FROM): all project targets compile with quarzel_options' flags, so
# one precompiled header fits them all.
#
# Loading a precompiled header costs GCC about as much as parsing the standard library, so
# a source gets one only when it reaches those libraries itself: its own #include lines and
# those of the project headers it includes, scanned at configure time. A target takes the
# kind most of its heavy sources need; sources that need none of it compile as before.
#
# quarzel_precompile(TARGET) is called by quarzel_layer and quarzel_test; a target made
# with plain add_library/add_executable calls it itself.

option(QUARZEL_PCH "Precompile the heavy library headers" ON)

set(_quarzel_pch_dir ${CMAKE_CURRENT_LIST_DIR}/pch)

# The families of heavy headers `file` reaches: json, net, test.
function(_quarzel_heavy_includes file out)
  get_property(known GLOBAL PROPERTY "QUARZEL_HEAVY:${file}" SET)
  if(known)
    get_property(value GLOBAL PROPERTY "QUARZEL_HEAVY:${file}")
    set(${out} "${value}" PARENT_SCOPE)
    return()
  endif()
  # Marked before the walk so an include cycle ends here.
  set_property(GLOBAL PROPERTY "QUARZEL_HEAVY:${file}" "")
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "<boost/(asio|beast)")
      list(APPEND found net)
    elseif(line MATCHES "<nlohmann/")
      list(APPEND found json)
    elseif(line MATCHES "<(gtest|gmock)/")
      list(APPEND found test)
    elseif(line MATCHES "\"([^\"]+)\"" AND EXISTS "${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1}")
      _quarzel_heavy_includes("${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1}" nested)
      list(APPEND found ${nested})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set_property(GLOBAL PROPERTY "QUARZEL_HEAVY:${file}" "${found}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(_quarzel_pch_host kind)
  set(host quarzel_pch_${kind})
  if(TARGET ${host})
    return()
  endif()
  add_library(${host} STATIC ${_quarzel_pch_dir}/host.cpp)
  target_link_libraries(${host} PRIVATE quarzel_options nlohmann_json::nlohmann_json Boost::system
    OpenSSL::SSL OpenSSL::Crypto)
  if(kind MATCHES "^test")
    target_link_libraries(${host} PRIVATE GTest::gtest)
  endif()
  target_precompile_headers(${host} PRIVATE "${_quarzel_pch_dir}/${kind}.h")
endfunction()

function(quarzel_precompile target)
  if(NOT QUARZEL_PCH)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(heavy "")
  set(counts_test 0)
  set(counts_test_net 0)
  set(counts_net 0)
  set(counts_json 0)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" OUTPUT_VARIABLE path)
    # A source that wraps library headers in its own diagnostic pragmas compiles without a
    # precompiled header: GCC keeps no pragma state in one, so the headers it already holds
    # would escape the wrapper.
    file(STRINGS "${path}" own_pragmas REGEX "^[ \t]*#[ \t]*pragma[ \t]+GCC[ \t]+diagnostic")
    if(own_pragmas)
      set_source_files_properties("${path}" TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      continue()
    endif()
    _quarzel_heavy_includes("${path}" families)
    if("test" IN_LIST families)
      math(EXPR counts_test "${counts_test} + 1")
      if("net" IN_LIST families)
        math(EXPR counts_test_net "${counts_test_net} + 1")
      endif()
    elseif("net" IN_LIST families)
      math(EXPR counts_net "${counts_net} + 1")
    elseif("json" IN_LIST families)
      math(EXPR counts_json "${counts_json} + 1")
    endif()
    string(REPLACE ";" "," families_text "${families}")
    list(APPEND heavy "${path}|${families_text}")
  endforeach()

  # The kind that saves the most parsing. Measured with GCC 12 (seconds per source, parse
  # minus load): the network headers save about 6 on a source that uses them, JSON alone
  # about 1.2 on any source using JSON or the network, GoogleTest about 2; a header a
  # source does not use costs it about 0.5 to load. So a test program takes the network
  # kind when a quarter of its test sources speak HTTP or WebSocket, a library when its
  # network sources are at least a quarter as many as its JSON-only ones.
  math(EXPR json_quarter "(${counts_json} + 3) / 4")
  if(counts_test GREATER 0)
    math(EXPR quarter "(${counts_test} + 3) / 4")
    if(counts_test_net GREATER_EQUAL quarter)
      set(kind test_net)
      set(wanted "test;net")
    else()
      set(kind test)
      set(wanted "test")
    endif()
  elseif(counts_net GREATER 0 AND counts_net GREATER_EQUAL json_quarter)
    set(kind net)
    set(wanted "net")
  elseif(counts_json GREATER 0 OR counts_net GREATER 0)
    set(kind json)
    set(wanted "json;net")
  else()
    return()
  endif()

  _quarzel_pch_host(${kind})
  target_precompile_headers(${target} REUSE_FROM quarzel_pch_${kind})
  if(kind MATCHES "net")
    # Asio's TLS headers define OpenSSL-backed error categories in every source that
    # includes them, so a target given them links OpenSSL even if its own code uses none.
    target_link_libraries(${target} PRIVATE OpenSSL::SSL OpenSSL::Crypto)
  endif()
  foreach(entry IN LISTS heavy)
    string(REPLACE "|" ";" parts "${entry}")
    list(POP_FRONT parts path)
    string(REPLACE "," ";" parts "${parts}")
    set(use OFF)
    foreach(family IN LISTS wanted)
      if(family IN_LIST parts)
        set(use ON)
      endif()
    endforeach()
    if(NOT use)
      set_source_files_properties("${path}" TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
