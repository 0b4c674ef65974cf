# Layer targets with enforced include boundaries.
#
# Every layer's headers live in src/<layer>/ and are included as "<layer>/header.h". A layer
# does not see the whole of src/: its include root is a folder in the build tree that holds a
# link to its own folder and to the folders of the layers it depends on, nothing else. A layer
# that includes a header of a layer above it therefore fails to compile.

set(KEYVORA_INCLUDE_STAGE "${CMAKE_BINARY_DIR}/include-stage")

# keyvora_layer_includes(<target> <layer> [<dependency layer>...])
# Gives <target> an include root that exposes exactly <layer> and the listed layers.
function(keyvora_layer_includes target layer)
    set(stage "${KEYVORA_INCLUDE_STAGE}/${layer}")
    file(MAKE_DIRECTORY "${stage}")
    foreach(visible IN ITEMS ${layer} ${ARGN})
        if(NOT EXISTS "${stage}/${visible}")
            file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${visible}" "${stage}/${visible}"
                 SYMBOLIC COPY_ON_ERROR)
        endif()
    endforeach()
    target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${stage}>")
endfunction()
