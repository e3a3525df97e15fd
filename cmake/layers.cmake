# Each layer shows the layers above it only its own headers, spelled "folder/x.h" as they are
# included everywhere: an include root in the build tree holding a single link, to the folder.
# No target gets the source root itself, so an include of a layer a target does not link fails
# to compile. scripts/check-layers checks the direction of every include beside this.
function(ruziru_include_root target scope folder)
  get_filename_component(name ${folder} NAME)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${name} SYMBOLIC)
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
endfunction()
