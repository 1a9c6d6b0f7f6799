# Include fences: a target that may include only some of the source tree's folders gets, instead
# of the tree's root, a folder of the build tree holding links to those folders alone; an
# #include of any other folder's header then fails to compile. The links are made when CMake
# configures (a folder added to a fence needs a re-configure); the compiler's dependency files
# name the headers through the links, and a link's time is its target's, so a changed header
# rebuilds what includes it. The IncludeFence tests (tests/CMakeLists.txt) prove the fences hold
# (README, "Layout").
set(FURTIF_FENCES_DIR ${CMAKE_BINARY_DIR}/fences)

# The fence `name`: ${FURTIF_FENCES_DIR}/name/ with a link to each of the source tree's `folders`.
function(furtif_fence_folder name)
  set(fence ${FURTIF_FENCES_DIR}/${name})
  # A folder dropped from the list loses its link (links are removed, never what they point to).
  file(REMOVE_RECURSE ${fence})
  file(MAKE_DIRECTORY ${fence})
  foreach(folder IN LISTS ARGN)
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "include fence '${name}': there is no folder '${folder}' in the source tree")
    endif()
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${fence}/${folder} SYMBOLIC)
  endforeach()
endfunction()

# `target` compiles against the fence `name` of `folders`, given as it gives its other include
# folders (PRIVATE, PUBLIC or INTERFACE).
function(furtif_fence target scope name)
  furtif_fence_folder(${name} ${ARGN})
  target_include_directories(${target} ${scope} ${FURTIF_FENCES_DIR}/${name})
endfunction()
