# The layers of src/ as CMake targets (docs/architecture.md, "Layers and targets").
#
# Every layer is an OBJECT library: its objects all end up in the one shared vardek_app, so there
# is no extra dynamic loading at start-up and resources (.qrc) stay registered. Each layer target
# sees only what it may use:
# - the Qt modules it links (core has no QtWidgets, a feature's domain/data/application neither);
# - the source folders its include root shows. An include root is a folder of the build tree with
#   links to the top-level source folders (core, platform, features, app) the layer may include, so
#   `#include "features/..."` in core does not compile: there is no such file for core.
# The finer rules (a feature's application layer using another feature's screens, …) are checked
# by tools/check-layer-includes, which runs as a test.
# Each layer target has a precompiled header of the Qt and standard headers it really uses
# (cmake/pch/<layer>.h); feature targets of one layer share theirs.

set(VARDEK_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layer-roots)

# vardek_include_root(<name> <folder>...): the include root <name>, showing the given top-level
# folders of src/. Sets VARDEK_INCLUDE_ROOT in the caller.
function(vardek_include_root name)
  set(root ${VARDEK_LAYER_ROOTS}/${name})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${VARDEK_SOURCE_ROOT}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  set(VARDEK_INCLUDE_ROOT ${root} PARENT_SCOPE)
endfunction()

# What each kind of layer links (usage requirements only: OBJECT libraries link nothing).
set(VARDEK_QT_CORE_LAYER
  Qt6::Core Qt6::Gui Qt6::Network Qt6::DBus Qt6::Sql Qt6::Concurrent
  QCoro6::Core QCoro6::Network QCoro6::DBus Qt6Keychain::Qt6Keychain)
set(VARDEK_QT_WIDGET_LAYER ${VARDEK_QT_CORE_LAYER} Qt6::Widgets Qt6::Svg)
set(VARDEK_QT_domain Qt6::Core QCoro6::Core)
set(VARDEK_QT_data Qt6::Core Qt6::Network QCoro6::Core QCoro6::Network)
set(VARDEK_QT_application Qt6::Core Qt6::Gui Qt6::Network QCoro6::Core QCoro6::Network)
set(VARDEK_QT_presentation ${VARDEK_QT_WIDGET_LAYER})

# vardek_pch_owner(<layer> <Qt targets>...): the target that builds cmake/pch/<layer>.h once for
# every target of that layer.
function(vardek_pch_owner layer)
  add_library(vardek_pch_${layer} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/pch.cpp)
  target_link_libraries(vardek_pch_${layer} PRIVATE ${ARGN})
  target_include_directories(vardek_pch_${layer} PRIVATE ${VARDEK_GENERATED_ROOT})
  target_precompile_headers(vardek_pch_${layer} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/${layer}.h)
endfunction()

# vardek_layer_target(<target> PCH <layer> ROOT <root> LINK <libs>... SOURCES <files>...)
function(vardek_layer_target target)
  cmake_parse_arguments(arg "" "PCH;ROOT" "LINK;SOURCES" ${ARGN})
  add_library(${target} OBJECT ${arg_SOURCES})
  vardek_autogen_follows_sources(${target} ${arg_SOURCES})
  target_include_directories(${target} PRIVATE ${arg_ROOT} ${VARDEK_GENERATED_ROOT})
  target_link_libraries(${target} PRIVATE ${arg_LINK})
  target_precompile_headers(${target} REUSE_FROM vardek_pch_${arg_PCH})
  set_property(GLOBAL APPEND PROPERTY VARDEK_LAYER_TARGETS ${target})
endfunction()

# vardek_feature(): the feature in the current folder (src/features/<name>), one target per layer
# folder it has: vardek_<name>_domain, _data, _application, _presentation. A feature's
# CMakeLists.txt is this one call, the same in every feature folder.
function(vardek_feature)
  file(RELATIVE_PATH name ${VARDEK_SOURCE_ROOT}/features ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" id ${name})
  set(folder ${VARDEK_SOURCE_ROOT}/features/${name})
  set(found FALSE)
  foreach(layer domain data application presentation)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
      ${folder}/${layer}/*.cpp ${folder}/${layer}/*.h ${folder}/${layer}/*.qrc)
    if(NOT sources)
      continue()
    endif()
    set(found TRUE)
    vardek_layer_target(vardek_${id}_${layer} PCH ${layer} ROOT ${VARDEK_ROOT_FEATURE}
      LINK ${VARDEK_QT_${layer}} SOURCES ${sources})
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "features/${name} has no domain, data, application or presentation folder")
  endif()
endfunction()
